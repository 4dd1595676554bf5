/*
 * Builds receipts from store purchases and later checks them, keeping no state between calls. On
 * the Play side the builder and the check derive transaction, product and state with the same
 * helpers, so a change to one helper moves both. The App Store check unwraps in layers: base64 to
 * a PKCS #7 message, OpenSSL verification to the signed content, then the DER reader to the
 * purchases inside. Both checks compare the payload's claims only after the signature has held,
 * and a step that fails ends the check with false.
 */
#include "platform/mobile/PhoneReceipt.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/JsonText.h"

namespace wobble {

namespace {

using json = nlohmann::json;

// Splits ReceiptVerifier's "payload\nsignature"; the payload is compact JSON and holds no line break.
bool SplitReceipt(std::string_view text, std::string* payload, std::string* signature) {
    // The last line break is the separator, since a base64 signature holds none: {"tx":"1"}, a
    // line break and QUJD give the payload {"tx":"1"} and the signature QUJD. A missing break or
    // an empty half is refused.
    const auto cut = text.rfind('\n');
    if (cut == std::string_view::npos) return false;
    *payload = std::string(text.substr(0, cut));
    *signature = std::string(text.substr(cut + 1));
    return !payload->empty() && !signature->empty();
}

// Text that is not UTF-8 is replaced rather than thrown on; its signature then no longer holds.
std::string ReceiptText(const json& payload, const std::string& signature) {
    constexpr auto kReplace = json::error_handler_t::replace;
    // The payload is dumped to text first and then stored as a string, so the receipt is JSON
    // inside JSON. Indent -1 keeps the text on one line and dump escapes line breaks inside
    // strings, which is what lets SplitReceipt cut on a real one.
    return json{{"payload", payload.dump(-1, ' ', false, kReplace)}, {"signature", signature}}.dump(-1, ' ', false,
                                                                                                  kReplace);
}

// Play's purchase data names one product ("productId") or, in newer purchases, a list ("productIds").
std::string PlayProduct(const json& original) {
    // A list counts only when it has exactly one entry: ["a"] gives a, while ["a","b"] leaves the
    // product empty, because a receipt names a single product.
    std::string product = JsonText(original, "productId");
    if (product.empty() && original.contains("productIds") && original["productIds"].is_array() &&
        original["productIds"].size() == 1 && original["productIds"][0].is_string())
        product = original["productIds"][0].get<std::string>();
    return product;
}

// Play writes purchaseState 0 for a completed payment (4 while it is pending).
bool PlayPaid(const json& original) {
    // A missing or non-integer state counts as unpaid, and so does JSON that is no object, where
    // find returns end().
    auto it = original.find("purchaseState");
    return it != original.end() && it->is_number_integer() && it->get<int>() == 0;
}

// ---- a small DER reader, enough for the receipt's attribute sets.
struct Der {
    std::uint8_t tag = 0;
    std::string_view value;
};

// Reads one tag-length-value element from the front of in and moves in past it, so repeated calls
// walk through siblings. On false in is left where it was. The value is a view into the caller's
// bytes, which must outlive it.
bool ReadDer(std::string_view* in, Der* out) {
    if (in->size() < 2) return false;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>((*in)[i]); };
    out->tag = byte(0);
    std::size_t length = byte(1), header = 2;
    if (length & 0x80) {
        // Long form: the low seven bits say how many length bytes follow, most significant first.
        // The bytes 82 01 00 give count 2, length 256 and header 4. Count 0 is BER's indefinite
        // length, which DER does not allow, and more than four bytes are refused.
        const std::size_t count = length & 0x7f;
        if (count == 0 || count > 4 || in->size() < 2 + count) return false;
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | byte(2 + i);
        header += count;
    }
    // The subtraction cannot wrap, since at least header bytes were found above; comparing this
    // way also avoids adding an untrusted length to header.
    if (in->size() - header < length) return false;
    out->value = in->substr(header, length);
    in->remove_prefix(header + length);
    return true;
}

bool ReadInteger(std::string_view* in, long* out) {
    Der d;
    if (!ReadDer(in, &d) || d.tag != 0x02 || d.value.empty() || d.value.size() > 4) return false;
    // The first byte carries the sign and the rest are shifted in below it: 06 A6 becomes 6 * 256
    // + 166 = 1702, the value of kProductId. The four-byte limit above keeps the result within a
    // long.
    long v = static_cast<std::int8_t>(d.value[0]);
    for (std::size_t i = 1; i < d.value.size(); ++i) v = (v << 8) | static_cast<std::uint8_t>(d.value[i]);
    *out = v;
    return true;
}

// An attribute's value is an OCTET STRING holding a DER string (UTF8String or IA5String).
std::string StringInside(std::string_view octets) {
    Der d;
    // Any other string type, or a broken element, comes back as an empty string, so callers cannot
    // tell it from an empty value.
    if (!ReadDer(&octets, &d) || (d.tag != 0x0c && d.tag != 0x16)) return "";
    return std::string(d.value);
}

// Calls fn(type, value) for each SEQUENCE {type INTEGER, version INTEGER, value OCTET STRING} of a SET.
template <typename Fn>
bool ForEachAttribute(std::string_view der, Fn fn) {
    Der set;
    // Bytes after the SET are not looked at, but inside it one malformed entry makes the whole
    // walk fail, even after fn has already been called for earlier ones.
    if (!ReadDer(&der, &set) || set.tag != 0x31) return false;
    std::string_view rest = set.value;
    while (!rest.empty()) {
        Der seq;
        if (!ReadDer(&rest, &seq) || seq.tag != 0x30) return false;
        std::string_view fields = seq.value;
        long type = 0, version = 0;
        Der value;
        if (!ReadInteger(&fields, &type) || !ReadInteger(&fields, &version) || !ReadDer(&fields, &value) ||
            value.tag != 0x04)
            return false;
        // fn returns false to stop the walk and fail it; for a type it does not care about it must
        // return true.
        if (!fn(type, value.value)) return false;
    }
    return true;
}

// Attribute types of Apple's receipt format.
constexpr long kBundleId = 2, kInApp = 17, kProductId = 1702, kTransactionId = 1703;

// Lets unique_ptr release OpenSSL objects with their own free function, so every early return
// below cleans up. The function is a template argument, so the pointer carries no extra state.
template <typename T, void (*Free)(T*)>
struct OpenSslDeleter {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using OpenSslPtr = std::unique_ptr<T, OpenSslDeleter<T, Free>>;

// BIO_free returns an int and so does not fit the void (*)(T*) parameter of OpenSslDeleter; this
// wrapper drops the result.
void FreeBio(BIO* b) { BIO_free(b); }

// The content of a PKCS #7 signed message whose signature chains up to root; nullopt otherwise.
std::optional<std::string> VerifiedPkcs7Content(const std::string& message_der, std::string_view root_der) {
    // d2i functions advance the pointer they are given, hence the separate copies p and r instead
    // of the strings' own data pointers.
    const auto* p = reinterpret_cast<const unsigned char*>(message_der.data());
    OpenSslPtr<PKCS7, PKCS7_free> pkcs7(d2i_PKCS7(nullptr, &p, static_cast<long>(message_der.size())));
    const auto* r = reinterpret_cast<const unsigned char*>(root_der.data());
    OpenSslPtr<X509, X509_free> root(d2i_X509(nullptr, &r, static_cast<long>(root_der.size())));
    if (!pkcs7 || !root || !PKCS7_type_is_signed(pkcs7.get())) return std::nullopt;
    OpenSslPtr<X509_STORE, X509_STORE_free> store(X509_STORE_new());
    // The store takes its own reference to the certificate, so root still frees its own. As the
    // only certificate added, it is the only trust anchor.
    if (!store || X509_STORE_add_cert(store.get(), root.get()) != 1) return std::nullopt;
    // Apple's receipt certificates carry no S/MIME key usage; the chain itself is what counts.
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);
    OpenSslPtr<BIO, FreeBio> out(BIO_new(BIO_s_mem()));
    // No extra certificates and no detached data are passed: the signer's chain and the content
    // both come from the message itself. Only a result of 1 means verified, and the content is
    // then in out.
    if (!out || PKCS7_verify(pkcs7.get(), nullptr, store.get(), nullptr, out.get(), 0) != 1) return std::nullopt;
    char* data = nullptr;
    // data points into memory owned by the BIO, so it is copied into the string before out is
    // released.
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

// The id is worked out again from the original JSON in PlayReceiptHolds, and AndroidStore keys its
// purchase tokens by it, so both depend on the same rule here.
std::string PlayTransactionId(const std::string& original_json) {
    const auto original = json::parse(original_json, nullptr, false);
    std::string tx = JsonText(original, "orderId");
    return tx.empty() ? JsonText(original, "purchaseToken") : tx;
}

std::string PlayReceipt(const std::string& original_json, const std::string& signature_base64) {
    const auto original = json::parse(original_json, nullptr, false);
    // The original JSON goes in as a string, not as a parsed object, because Play's signature
    // covers its exact bytes and a second dump could reorder or reformat them.
    json payload = {{"tx", PlayTransactionId(original_json)},
                    {"product", PlayProduct(original)},
                    {"state", PlayPaid(original) ? "purchased" : "pending"},
                    {"original", original_json}};
    return ReceiptText(payload, signature_base64);
}

// True means that the payload agrees with signed data, not that the purchase is paid: a pending
// purchase whose state says "pending" holds too.
bool PlayReceiptHolds(std::string_view payload_and_signature, const SignatureCheck& verify) {
    std::string payload_text, signature;
    if (!verify || !SplitReceipt(payload_and_signature, &payload_text, &signature)) return false;
    const auto payload = json::parse(payload_text, nullptr, false);
    const std::string original_json = JsonText(payload, "original");
    // The signature is checked over the embedded original before any field of it is compared with
    // the payload.
    if (original_json.empty() || !verify(original_json, signature)) return false;
    const auto original = json::parse(original_json, nullptr, false);
    if (!original.is_object()) return false;
    return JsonText(payload, "tx") == PlayTransactionId(original_json) &&
           JsonText(payload, "product") == PlayProduct(original) &&
           JsonText(payload, "state") == (PlayPaid(original) ? "purchased" : "pending");
}

bool PlaySignatureHolds(std::string_view licence_key_base64, const std::string& data,
                        std::string_view signature_base64) {
    const auto key_der = DecodeBase64(licence_key_base64);
    const auto signature = DecodeBase64(signature_base64);
    if (data.empty() || !key_der || key_der->empty() || !signature || signature->empty()) return false;
    const auto* k = reinterpret_cast<const unsigned char*>(key_der->data());
    OpenSslPtr<EVP_PKEY, EVP_PKEY_free> key(d2i_PUBKEY(nullptr, &k, static_cast<long>(key_der->size())));
    OpenSslPtr<EVP_MD_CTX, EVP_MD_CTX_free> ctx(EVP_MD_CTX_new());
    // Only an RSA key is accepted, matching the SHA1withRSA scheme; another key type would
    // otherwise be verified by its own algorithm.
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA || !ctx ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1)
        return false;
    // EVP_DigestVerify gives 0 for a mismatch and may give a negative value on errors, so the
    // result is compared with 1 and not used as a truth value.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

std::string AppStoreReceipt(const std::string& transaction_id, const std::string& product_id,
                            const std::string& app_receipt_base64) {
    json payload = {{"tx", transaction_id}, {"product", product_id}, {"state", "purchased"}};
    return ReceiptText(payload, app_receipt_base64);
}

std::optional<AppStoreReceiptContents> ParseAppStoreReceiptContents(std::string_view der) {
    AppStoreReceiptContents contents;
    // Unknown attribute types are skipped by returning true. Each in-app attribute holds a nested
    // SET of the same shape, so the same walker reads it.
    const bool ok = ForEachAttribute(der, [&](long type, std::string_view value) {
        if (type == kBundleId) contents.bundle_id = StringInside(value);
        if (type != kInApp) return true;
        AppStoreInApp purchase;
        const bool inner = ForEachAttribute(value, [&](long t, std::string_view v) {
            if (t == kProductId) purchase.product_id = StringInside(v);
            if (t == kTransactionId) purchase.transaction_id = StringInside(v);
            return true;
        });
        contents.in_app.push_back(std::move(purchase));
        // A broken nested set fails the outer walk as well, and the partly filled contents are
        // then dropped.
        return inner;
    });
    if (!ok) return std::nullopt;
    return contents;
}

bool AppStoreReceiptHolds(std::string_view payload_and_signature, std::string_view apple_root_der,
                          const std::string& bundle_id) {
    std::string payload_text, signature;
    if (!SplitReceipt(payload_and_signature, &payload_text, &signature)) return false;
    const auto payload = json::parse(payload_text, nullptr, false);
    const std::string tx = JsonText(payload, "tx"), product = JsonText(payload, "product");
    const auto receipt = DecodeBase64(signature);
    if (tx.empty() || product.empty() || !receipt) return false;
    const auto content = VerifiedPkcs7Content(*receipt, apple_root_der);
    if (!content) return false;
    const auto contents = ParseAppStoreReceiptContents(*content);
    if (!contents || contents->bundle_id != bundle_id) return false;
    // Transaction and product must match within one purchase; a transaction from one entry and a
    // product from another do not count.
    for (const auto& purchase : contents->in_app)
        if (purchase.transaction_id == tx && purchase.product_id == product) return true;
    return false;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') { ++padding; continue; }
        else return std::nullopt;
        if (padding) return std::nullopt;  // data after padding
        // Six bits come in per character and a byte goes out whenever eight are there. For "TQ==",
        // T is 19 and Q is 16, so buffer is 1232 with 12 bits; shifting right by 4 gives 77, "M".
        // The four leftover bits are dropped. Old high bits may fall off buffer, since only the
        // low ones are read.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    if (padding > 2) return std::nullopt;
    return out;
}

}  // namespace wobble
