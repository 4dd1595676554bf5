/*
 * Signs with OpenSSL's HMAC and checks by signing the payload again and comparing the hex texts,
 * so upper-case digits do not match.
 */
#include "platform/ReceiptSignature.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace wobble {

std::string SignReceiptPayload(std::string_view key, std::string_view payload) {
    // An empty result stands for no signature, here and when HMAC fails; the check below refuses
    // it.
    if (key.empty()) return "";
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), mac, &length))
        return "";
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA7 becomes "a7".
        hex += kHex[mac[i] >> 4];
        hex += kHex[mac[i] & 0xF];
    }
    return hex;
}

bool ReceiptSignatureMatches(std::string_view key, std::string_view payload, std::string_view signature_hex) {
    const std::string expected = SignReceiptPayload(key, payload);
    // The sizes must agree before the comparison, which reads expected.size() bytes from both
    // sides.
    if (expected.empty() || signature_hex.size() != expected.size()) return false;
    // The length is public; the digits are compared without an early exit.
    return CRYPTO_memcmp(expected.data(), signature_hex.data(), expected.size()) == 0;
}

}  // namespace wobble
