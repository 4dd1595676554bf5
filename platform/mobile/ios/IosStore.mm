// The store on iOS: StoreKit's payment queue and product requests. A purchased transaction is handed to
// the game with the app's receipt; the game checks Apple's signature over it and finds the transaction
// inside before it grants, and only then is the transaction finished.
#import <StoreKit/StoreKit.h>

#include <map>
#include <vector>

#include "platform/Log.h"
#include "platform/mobile/MainThreadQueue.h"
#include "platform/mobile/PhoneReceipt.h"
#include "platform/mobile/ios/IosServices.h"

#ifndef WOBBLE_APPLE_ROOT_CERT_NAME
#define WOBBLE_APPLE_ROOT_CERT_NAME ""
#endif

namespace wobble {
class IosStore;
namespace {
IosStore* g_store = nullptr;
}  // namespace
}  // namespace wobble

@interface WobbleStoreObserver : NSObject <SKPaymentTransactionObserver, SKProductsRequestDelegate>
@end

namespace wobble {

class IosStore : public StoreService {
public:
    IosStore() { g_store = this; }
    ~IosStore() override {
        if (observer_) [[SKPaymentQueue defaultQueue] removeTransactionObserver:observer_];
        g_store = nullptr;
    }

    void Bind(StoreNotifications notifications) override { notify_ = std::move(notifications); }
    void Connect(std::function<void(bool, const std::string&)> done) override {
        const bool ok = [SKPaymentQueue canMakePayments];
        if (ok && !observer_) {
            observer_ = [[WobbleStoreObserver alloc] init];
            // Unfinished transactions of earlier runs are delivered to the observer from here on.
            [[SKPaymentQueue defaultQueue] addTransactionObserver:observer_];
        }
        MainThreadQueue::Post([done = std::move(done), ok] {
            if (done) done(ok, ok ? "" : "payments are switched off on this device");
        });
    }
    void FetchProducts(const std::vector<StoreProductDefinition>& definitions) override {
        NSMutableSet<NSString*>* ids = [NSMutableSet set];
        for (const auto& d : definitions) {
            definitions_[d.store_id] = d;
            [ids addObject:Ns(d.store_id)];
        }
        request_ = [[SKProductsRequest alloc] initWithProductIdentifiers:ids];
        request_.delegate = observer_;
        [request_ start];
    }
    const StoreProduct* GetProduct(const std::string& id) const override {
        auto it = products_.find(id);
        return it == products_.end() ? nullptr : &it->second.product;
    }
    void Purchase(const std::string& id) override {
        auto it = products_.find(id);
        if (it == products_.end() || !observer_) {
            StoreOrder order;
            order.cart = {id};
            order.failed = true;
            MainThreadQueue::Post([this, order] {
                if (g_store && notify_.purchase_failed) notify_.purchase_failed(order, "unavailable");
            });
            return;
        }
        [[SKPaymentQueue defaultQueue] addPayment:[SKPayment paymentWithProduct:it->second.sk]];
    }
    void Confirm(const StoreOrder& order) override {
        auto it = open_.find(order.transaction_id);
        if (it == open_.end()) {
            Log::Warn("store", "confirm of a transaction StoreKit did not hand over; ignored");
            return;
        }
        [[SKPaymentQueue defaultQueue] finishTransaction:it->second];
        open_.erase(it);
        StoreOrder confirmed;
        confirmed.transaction_id = order.transaction_id;
        MainThreadQueue::Post([this, confirmed] {
            if (g_store && notify_.purchase_confirmed) notify_.purchase_confirmed(confirmed);
        });
    }
    void FetchPurchases() override {
        // StoreKit hands unfinished transactions to the observer; what it holds now is the answer.
        std::vector<StoreOrder> orders;
        for (SKPaymentTransaction* t in [SKPaymentQueue defaultQueue].transactions)
            if (t.transactionState == SKPaymentTransactionStatePurchased ||
                t.transactionState == SKPaymentTransactionStateRestored)
                orders.push_back(Order(t));
        MainThreadQueue::Post([this, orders] {
            if (!g_store) return;
            if (notify_.purchases_fetched) notify_.purchases_fetched(orders);
            for (const auto& order : orders)
                if (notify_.purchase_pending) notify_.purchase_pending(order);
        });
    }
    void RestoreTransactions(std::function<void(bool, const std::string&)> done) override {
        restored_ = std::move(done);
        [[SKPaymentQueue defaultQueue] restoreCompletedTransactions];
    }

    // ---- from StoreKit, on the main thread; answers to the game go through the queue
    void OnProducts(SKProductsResponse* response) {
        std::vector<StoreProduct> fetched;
        std::vector<StoreProductDefinition> failed;
        for (SKProduct* p in response.products) {
            auto d = definitions_.find(Text(p.productIdentifier));
            if (d == definitions_.end()) continue;
            NSNumberFormatter* format = [[NSNumberFormatter alloc] init];
            format.numberStyle = NSNumberFormatterCurrencyStyle;
            format.locale = p.priceLocale;
            StoreProduct product{d->second, Text([format stringFromNumber:p.price]), true};
            products_[d->second.id] = Known{product, p};
            fetched.push_back(product);
        }
        for (NSString* missing in response.invalidProductIdentifiers) {
            auto d = definitions_.find(Text(missing));
            if (d != definitions_.end()) failed.push_back(d->second);
        }
        MainThreadQueue::Post([this, fetched, failed] {
            if (!g_store) return;
            if (!fetched.empty() && notify_.products_fetched) notify_.products_fetched(fetched);
            if (!failed.empty() && notify_.products_fetch_failed) notify_.products_fetch_failed(failed);
        });
    }
    void OnProductsFailed() {
        std::vector<StoreProductDefinition> all;
        for (const auto& [store_id, d] : definitions_) all.push_back(d);
        MainThreadQueue::Post([this, all] {
            if (g_store && notify_.products_fetch_failed) notify_.products_fetch_failed(all);
        });
    }
    void OnTransaction(SKPaymentTransaction* t) {
        switch (t.transactionState) {
            case SKPaymentTransactionStatePurchased:
            case SKPaymentTransactionStateRestored: {
                const StoreOrder order = Order(t);
                if (order.receipt.empty()) {
                    RefreshReceipt();  // the open transaction is handed over once the receipt is in
                    break;
                }
                MainThreadQueue::Post([this, order] {
                    if (g_store && notify_.purchase_pending) notify_.purchase_pending(order);
                });
                break;
            }
            case SKPaymentTransactionStateFailed: {
                StoreOrder order = Order(t);
                order.failed = true;
                const std::string reason = t.error.code == SKErrorPaymentCancelled ? "cancelled" : "declined";
                [[SKPaymentQueue defaultQueue] finishTransaction:t];
                MainThreadQueue::Post([this, order, reason] {
                    if (g_store && notify_.purchase_failed) notify_.purchase_failed(order, reason);
                });
                break;
            }
            case SKPaymentTransactionStateDeferred: {
                StoreOrder order = Order(t);
                order.failed = true;
                MainThreadQueue::Post([this, order] {
                    if (g_store && notify_.purchase_failed) notify_.purchase_failed(order, "deferred");
                });
                break;
            }
            default:
                break;
        }
    }
    // The app has no receipt file yet (a first sandbox purchase, a restored device): ask StoreKit for
    // one, then hand over the open transactions with it (without one the game refuses them, and they
    // stay open for the next start).
    void RefreshReceipt() {
        if (refresh_) return;
        refresh_ = [[SKReceiptRefreshRequest alloc] init];
        refresh_.delegate = observer_;
        [refresh_ start];
    }
    void OnReceiptRefreshed(bool ok) {
        refresh_ = nil;
        if (!ok) Log::Warn("store", "StoreKit gave no receipt; the open purchases wait for the next start");
        std::vector<StoreOrder> orders;
        for (const auto& entry : open_) orders.push_back(Order(entry.second));
        MainThreadQueue::Post([this, orders] {
            if (!g_store) return;
            for (const auto& order : orders)
                if (notify_.purchase_pending) notify_.purchase_pending(order);
        });
    }
    bool IsReceiptRefresh(SKRequest* request) const { return request == refresh_; }
    void OnRestoreFinished(NSError* error) {
        MainThreadQueue::Post([done = std::move(restored_), ok = error == nil, why = Text(error.localizedDescription)] {
            if (done) done(ok, why);
        });
    }

private:
    struct Known {
        StoreProduct product;
        SKProduct* sk = nil;
    };
    StoreOrder Order(SKPaymentTransaction* t) {
        const std::string store_id = Text(t.payment.productIdentifier);
        auto d = definitions_.find(store_id);
        StoreOrder order;
        order.cart = {d == definitions_.end() ? store_id : d->second.id};
        order.transaction_id = Text(t.transactionIdentifier);
        if (t.transactionState == SKPaymentTransactionStatePurchased ||
            t.transactionState == SKPaymentTransactionStateRestored) {
            open_[order.transaction_id] = t;
            NSData* receipt = [NSData dataWithContentsOfURL:[NSBundle mainBundle].appStoreReceiptURL];
            // The payload names the store's product id: that is what the receipt holds.
            if (receipt)
                order.receipt = AppStoreReceipt(order.transaction_id, store_id,
                                                Text([receipt base64EncodedStringWithOptions:0]));
        }
        return order;
    }

    StoreNotifications notify_;
    WobbleStoreObserver* observer_ = nil;
    SKProductsRequest* request_ = nil;
    SKReceiptRefreshRequest* refresh_ = nil;
    std::function<void(bool, const std::string&)> restored_;
    std::map<std::string, StoreProductDefinition> definitions_;  // by store id
    std::map<std::string, Known> products_;                      // by game id
    std::map<std::string, SKPaymentTransaction*> open_;          // paid, not finished, by transaction id
};

std::unique_ptr<StoreService> MakeIosStore() { return std::make_unique<IosStore>(); }

bool IosReceiptHolds(const std::string& payload_and_signature) {
    static const std::string root = [] {
        NSString* name = Ns(WOBBLE_APPLE_ROOT_CERT_NAME);
        NSData* data = [NSData dataWithContentsOfFile:[[NSBundle mainBundle] pathForResource:name ofType:nil]];
        return data ? std::string(static_cast<const char*>(data.bytes), data.length) : std::string();
    }();
    if (root.empty()) {
        Log::Error("store", "Apple's root certificate is not in the app; no purchase can be checked");
        return false;
    }
    // The receipt must be this app's own.
    return AppStoreReceiptHolds(payload_and_signature, root, Text([NSBundle mainBundle].bundleIdentifier));
}

}  // namespace wobble

@implementation WobbleStoreObserver
- (void)paymentQueue:(SKPaymentQueue*)queue updatedTransactions:(NSArray<SKPaymentTransaction*>*)transactions {
    for (SKPaymentTransaction* t in transactions)
        if (wobble::g_store) wobble::g_store->OnTransaction(t);
}
- (void)paymentQueueRestoreCompletedTransactionsFinished:(SKPaymentQueue*)queue {
    if (wobble::g_store) wobble::g_store->OnRestoreFinished(nil);
}
- (void)paymentQueue:(SKPaymentQueue*)queue restoreCompletedTransactionsFailedWithError:(NSError*)error {
    if (wobble::g_store) wobble::g_store->OnRestoreFinished(error);
}
- (void)productsRequest:(SKProductsRequest*)request didReceiveResponse:(SKProductsResponse*)response {
    if (wobble::g_store) wobble::g_store->OnProducts(response);
}
- (void)requestDidFinish:(SKRequest*)request {
    if (wobble::g_store && wobble::g_store->IsReceiptRefresh(request)) wobble::g_store->OnReceiptRefreshed(true);
}
- (void)request:(SKRequest*)request didFailWithError:(NSError*)error {
    if (!wobble::g_store) return;
    if (wobble::g_store->IsReceiptRefresh(request))
        wobble::g_store->OnReceiptRefreshed(false);
    else
        wobble::g_store->OnProductsFailed();
}
@end
