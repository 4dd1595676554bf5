#pragma once
// The desktop store's receipt signature: HMAC-SHA256 over the payload text, written as lower-case hex.
// The store's back end signs with it and the game checks with it; neither ever prints the key.
#include <string>
#include <string_view>

namespace wobble {

// The signature of payload under key, 64 hex digits; empty when the key is empty.
std::string SignReceiptPayload(std::string_view key, std::string_view payload);

// Whether signature_hex is payload's signature under key, compared in constant time; false for an empty key.
bool ReceiptSignatureMatches(std::string_view key, std::string_view payload, std::string_view signature_hex);

}  // namespace wobble
