/*
 * Answers for a device without a store: every request that reports back queues a zero-delay
 * callback on the frame loop that reports failure, so callers meet the same deferred order of
 * events as with a real store.
 */
#include "platform/StoreService.h"

#include "platform/Services.h"

namespace wobble {

void OfflineStore::Connect(std::function<void(bool, const std::string&)> done) {
    Services::Loop().Delay(0, [done = std::move(done)] {
        if (done) done(false, "no store on this device");
    });
}

void OfflineStore::FetchProducts(const std::vector<StoreProductDefinition>& definitions) {
    // Copies the definitions because the caller's list may be gone when the callback runs; this
    // store must still exist then.
    Services::Loop().Delay(0, [this, definitions] {
        if (notifications_.products_fetch_failed) notifications_.products_fetch_failed(definitions);
    });
}

void OfflineStore::FetchPurchases() {
    Services::Loop().Delay(0, [this] {
        if (notifications_.purchases_fetch_failed) notifications_.purchases_fetch_failed();
    });
}

void OfflineStore::RestoreTransactions(std::function<void(bool, const std::string&)> done) {
    Services::Loop().Delay(0, [done = std::move(done)] {
        if (done) done(false, "no store on this device");
    });
}

}  // namespace wobble
