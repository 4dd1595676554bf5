#pragma once
// The phone's in-app purchase store. Every answer comes later, on the frame loop, through the
// notifications the game binds once, as a store SDK's do.
#include <functional>
#include <string>
#include <vector>

namespace wobble {

struct StoreProductDefinition {
    std::string id;
    std::string store_id;
    bool consumable = true;
};

struct StoreProduct {
    StoreProductDefinition definition;
    std::string localized_price;
    bool available_to_purchase = false;
};

// An order as the store hands it over: the products in its cart and what the store's receipt says.
struct StoreOrder {
    std::vector<std::string> cart;  // product ids
    std::string transaction_id;     // empty when the order carries no order info
    // The store's receipt as given (on the desktop: {"payload": text, "signature": hex}); empty when none.
    std::string receipt;
    bool failed = false;
};

struct StoreNotifications {
    std::function<void(const std::vector<StoreProduct>&)> products_fetched;
    std::function<void(const std::vector<StoreProductDefinition>& failed)> products_fetch_failed;
    std::function<void(const std::vector<StoreOrder>&)> purchases_fetched;
    std::function<void()> purchases_fetch_failed;
    // The store has taken payment; the game grants and then confirms.
    std::function<void(const StoreOrder&)> purchase_pending;
    std::function<void(const StoreOrder&)> purchase_confirmed;
    // Cancelled, declined, or deferred for approval (reason "cancelled", "declined", "deferred", ...).
    std::function<void(const StoreOrder&, const std::string& reason)> purchase_failed;
    std::function<void()> disconnected;
};

class StoreService {
public:
    virtual ~StoreService() = default;
    // Replaces the notifications.
    virtual void Bind(StoreNotifications notifications) = 0;
    // Connects; done(true) once the store answers, done(false, why) when it cannot be reached.
    virtual void Connect(std::function<void(bool ok, const std::string& why)> done) = 0;
    // Answers with products_fetched or products_fetch_failed.
    virtual void FetchProducts(const std::vector<StoreProductDefinition>& definitions) = 0;
    // A fetched product, or nullptr.
    virtual const StoreProduct* GetProduct(const std::string& id) const = 0;
    // Starts the store's purchase flow; the answer is purchase_pending or purchase_failed.
    virtual void Purchase(const std::string& id) = 0;
    // Closes a paid order; purchase_confirmed follows.
    virtual void Confirm(const StoreOrder& order) = 0;
    // Answers with purchases_fetched (open orders come again as purchase_pending) or its failure.
    virtual void FetchPurchases() = 0;
    virtual void RestoreTransactions(std::function<void(bool ok, const std::string& error)> done) = 0;
};

// No store on this device (a headless run without a scenario): connecting fails on the next frame.
class OfflineStore : public StoreService {
public:
    void Bind(StoreNotifications notifications) override { notifications_ = std::move(notifications); }
    void Connect(std::function<void(bool, const std::string&)> done) override;
    void FetchProducts(const std::vector<StoreProductDefinition>& definitions) override;
    const StoreProduct* GetProduct(const std::string&) const override { return nullptr; }
    void Purchase(const std::string&) override {}
    void Confirm(const StoreOrder&) override {}
    void FetchPurchases() override;
    void RestoreTransactions(std::function<void(bool, const std::string&)> done) override;

private:
    StoreNotifications notifications_;
};

}  // namespace wobble
