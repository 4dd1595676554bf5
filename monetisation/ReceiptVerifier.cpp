/*
 * Turns a store order into an accepted product or a refusal with its reason, through a chain of
 * checks that stops at the first failure. The receipt is JSON holding a payload string and a
 * signature string. The signature is checked over the payload's exact text, and only then is that
 * text parsed as JSON and compared with the order. ok stays false until the last check has passed,
 * so each early return is a refusal.
 */
#include "monetisation/ReceiptVerifier.h"

#include <nlohmann/json.hpp>

#include "platform/JsonText.h"
#include "platform/ReceiptSignature.h"
#include "services/StartupServices.h"

#ifndef WOBBLE_STORE_RECEIPT_KEY
#define WOBBLE_STORE_RECEIPT_KEY ""
#endif

namespace wobble {

std::function<bool(const std::string&)> ReceiptVerifier::platform_signature;

ReceiptVerifier::ReceiptVerifier() : key_(WOBBLE_STORE_RECEIPT_KEY) {}

bool ReceiptVerifier::SignatureHolds(const std::string& payload, const std::string& signature) const {
    // The phone's hook gets payload and signature as one string, joined by a newline.
    if (IsMobilePlatform()) return platform_signature && platform_signature(payload + "\n" + signature);
    return ReceiptSignatureMatches(key_, payload, signature);
}

ReceiptCheck ReceiptVerifier::Verify(const StoreOrder& order) const {
    ReceiptCheck check;
    if (order.receipt.empty()) {
        check.why = "the order has no receipt";
        return check;
    }
    // With exceptions off, malformed text gives a discarded value, which is_object() below rejects
    // like any other unreadable receipt.
    const auto receipt = nlohmann::json::parse(order.receipt, nullptr, false);
    if (!receipt.is_object() || !receipt.contains("payload") || !receipt["payload"].is_string() ||
        !receipt.contains("signature") || !receipt["signature"].is_string()) {
        check.why = "the receipt is not readable";
        return check;
    }
    const std::string payload = receipt["payload"].get<std::string>();
    if (!SignatureHolds(payload, receipt["signature"].get<std::string>())) {
        check.why = "the receipt's signature does not hold";
        return check;
    }
    const auto fields = nlohmann::json::parse(payload, nullptr, false);
    if (!fields.is_object()) {
        check.why = "the receipt's payload is not readable";
        return check;
    }
    const std::string tx = JsonText(fields, "tx");
    const std::string product = JsonText(fields, "product");
    if (tx.empty() || tx != order.transaction_id) {
        check.why = "the receipt is for another transaction";
        return check;
    }
    // One receipt pays for one item: a cart naming the same product twice is refused too.
    if (order.cart.size() != 1 || order.cart[0] != product) {
        check.why = "the receipt is for another product";
        return check;
    }
    if (JsonText(fields, "state") != "purchased") {
        check.why = "the receipt's payment is not complete";
        return check;
    }
    check.ok = true;
    check.product = product;
    return check;
}

}  // namespace wobble
