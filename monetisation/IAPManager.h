#pragma once
// In-app purchases: connects to the store at start-up, shows its prices, starts purchases and grants
// every paid order exactly once. An order is granted only with a receipt that holds; its mark, its gems
// and what else it buys are saved in one store transaction, and the store hears of it (the order is
// confirmed) only after that, so a kill at any moment grants once or leaves the order open for the
// store to deliver again.
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "monetisation/ReceiptVerifier.h"
#include "platform/Event.h"
#include "platform/StoreService.h"

namespace wobble {

class IAPManager {
public:
    static constexpr const char* kObjectName = "[IAPManager]";
    static constexpr const char* PREFS_GRANTED = "IAPManager.grantedTx";
    // Transaction ids remembered; a store re-delivers open orders for days, not for a thousand purchases.
    static constexpr int GRANTED_MAX = 1000;

    static IAPManager& GetInstance();
    // Drops the manager (a new platform, e.g. between tests); the store's notifications are unbound.
    static void DestroyInstance();
    // The splash start-up's call: GetInstance().Init() without a callback.
    static void Init() { GetInstance().Init(nullptr); }

    // When ready runs callback at once; otherwise keeps it for the end of the connection, which it
    // starts unless one is under way.
    void Init(std::function<void()> callback);
    bool IsReady() const { return _isReady; }
    bool IsAvailable(const std::string& productId) const;
    const StoreProduct* GetProduct(const std::string& productId) const;
    void Purchase(const std::string& productId);
    void RestorePurchases();
    // Whether this transaction id has been granted.
    bool IsGranted(const std::string& tx);

    // The catalogue, readiness or the orders may have changed.
    Event<> OnChanged;

    // What the player is told when a purchase gives nothing ("iap_cancelled", "iap_declined",
    // "iap_deferred", "iap_failed"); the default opens the notice popup.
    static std::function<void(const std::string& text_key)> tell_player;

    // Carries the granted list across the full reset: called before the wipe, what it returns after it.
    static std::function<void()> KeepAcrossReset();

    ~IAPManager();

private:
    IAPManager();
    void BindEvents();
    void OnProductsFetched(const std::vector<StoreProduct>& products);
    void OnProductsFetchFailed();
    void OnPurchasePending(const StoreOrder& order);
    void OnPurchaseFailed(const StoreOrder& order, const std::string& reason);
    void FinishInit();
    void LoadGranted();
    void SaveGranted();

    bool _isInitializing = false;
    bool _isReady = false;
    bool _eventsBound = false;
    std::vector<std::function<void()>> _initCallbacks;
    bool _grantedLoaded = false;
    std::deque<std::string> _grantedOrder;
    std::unordered_set<std::string> _grantedTx;
    ReceiptVerifier verifier_;
};

}  // namespace wobble
