#pragma once
// Checks a paid order's receipt before anything is granted: the signature, then that the receipt is for
// this transaction, this product and a completed payment. On the desktop the signature is the store
// service's HMAC under the build's receipt key; on a phone it is the platform store's own signature.
#include <functional>
#include <string>

#include "platform/StoreService.h"

namespace wobble {

struct ReceiptCheck {
    bool ok = false;
    std::string product;  // the product the receipt pays for, when ok
    std::string why;      // why it was refused, for the log; never holds the key
};

class ReceiptVerifier {
public:
    // The desktop store's key, from the build setting WOBBLE_STORE_RECEIPT_KEY.
    ReceiptVerifier();
    explicit ReceiptVerifier(std::string key) : key_(std::move(key)) {}

    ReceiptCheck Verify(const StoreOrder& order) const;

    // A phone build's check of the platform store's signature over the receipt; installed by the phone
    // store. Without it a phone build grants nothing.
    static std::function<bool(const std::string& receipt)> platform_signature;

private:
    bool SignatureHolds(const std::string& payload, const std::string& signature) const;

    std::string key_;
};

}  // namespace wobble
