#pragma once
// What a phone store hands over, turned into the receipt the game's verifier reads ({"payload": text,
// "signature": text}, the payload naming "tx", "product" and "state"), and the checks behind
// ReceiptVerifier::platform_signature: the store's own signature over its own data holds, and the payload
// claims nothing that data does not say. Plain C++, no phone SDK, so the desktop tests can run it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wobble {

// ---- Google Play: a purchase is its original JSON and Play's base64 SHA1withRSA signature over it.

// The verifier's receipt for a Play purchase; the payload also carries the original JSON.
std::string PlayReceipt(const std::string& original_json, const std::string& signature_base64);

// The transaction id the game keys a Play purchase by: the order id, or the purchase token when a
// purchase has none (test and promo-code purchases).
std::string PlayTransactionId(const std::string& original_json);

// Checks "payload\nsignature" from ReceiptVerifier: verify(original_json, signature_base64) must hold and
// the payload's tx, product and state must be what the original JSON says. False on anything unreadable.
using SignatureCheck = std::function<bool(const std::string& data, const std::string& signature_base64)>;
bool PlayReceiptHolds(std::string_view payload_and_signature, const SignatureCheck& verify);

// Play's signature: SHA1withRSA over data under the app's licence key (base64 DER public key, as the Play
// console shows it). False on an empty or unreadable key, data or signature.
bool PlaySignatureHolds(std::string_view licence_key_base64, const std::string& data,
                        std::string_view signature_base64);

// ---- App Store: the app's receipt (PKCS #7 signed by Apple) holds every in-app purchase.

// The verifier's receipt for a StoreKit transaction, with the app receipt (base64) as its signature.
std::string AppStoreReceipt(const std::string& transaction_id, const std::string& product_id,
                            const std::string& app_receipt_base64);

struct AppStoreInApp {
    std::string product_id;
    std::string transaction_id;
};
struct AppStoreReceiptContents {
    std::string bundle_id;
    std::vector<AppStoreInApp> in_app;
};
// Reads the signed content of an app receipt (a DER set of attributes); nullopt when it is not one.
std::optional<AppStoreReceiptContents> ParseAppStoreReceiptContents(std::string_view der);

// Checks "payload\nsignature": the app receipt's PKCS #7 signature chains up to apple_root_der, it is for
// bundle_id, and it holds an in-app purchase with the payload's transaction and product.
bool AppStoreReceiptHolds(std::string_view payload_and_signature, std::string_view apple_root_der,
                          const std::string& bundle_id);

// Standard base64 (padding optional, no line breaks); nullopt on any other character.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace wobble
