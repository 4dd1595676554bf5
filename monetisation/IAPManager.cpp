/*
 * Runs the conversation with the store, from connecting to granting paid orders. Init binds the
 * notices, connects and fetches the products; their arrival makes the manager ready, releases the
 * waiting callbacks and then asks for existing purchases. A pending order is verified, matched to
 * a sold product and looked up in a saved list of granted transactions. The grant and its list
 * entry are committed together, and the order is confirmed only after that, so an interrupted
 * grant can be delivered again without paying twice.
 */
#include "monetisation/IAPManager.h"

#include <memory>

#include "economy/GoldManager.h"
#include "monetisation/AdEntitlement.h"
#include "monetisation/InAppString.h"
#include "monetisation/InAppUtil.h"
#include "monetisation/MarketOffManager.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "services/LocalizingManager.h"
#include "services/PopupLock.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"

namespace wobble {

namespace {

std::unique_ptr<IAPManager>& Instance() {
    static std::unique_ptr<IAPManager> instance;
    return instance;
}

// Answers of the store that arrive for a manager that is gone are dropped.
IAPManager* Live() {
    return Instance().get();
}

std::string Describe(const std::string& tx) {
    return tx.empty() ? "an order without a transaction id" : "order " + tx;
}

void OpenNotice(const std::string& text_key) {
    SoundManager::GetInstance().PlaySFX("sound_cannot");
    // Open can give no popup; the sound has then played without a text.
    if (auto* notice = PopupManager::GetInstance().Open<PopupLock>(PopupLock::kName))
        notice->SetText(LocalizingManager::GetStr(text_key));
}

}  // namespace

// A replaceable hook; when it is set empty, failed purchases are only logged.
std::function<void(const std::string&)> IAPManager::tell_player = OpenNotice;

IAPManager& IAPManager::GetInstance() {
    auto& instance = Instance();
    if (!instance) instance.reset(new IAPManager());
    return *instance;
}

void IAPManager::DestroyInstance() {
    // Unbinds only what this manager bound; one that was never initialised leaves the store's
    // handlers alone.
    if (Instance() && Instance()->_eventsBound) Services::Store().Bind({});
    Instance().reset();
}

IAPManager::IAPManager() = default;
IAPManager::~IAPManager() = default;

// The handlers look the manager up through Live instead of capturing this, so a late notice cannot
// reach a destroyed object.
void IAPManager::BindEvents() {
    if (_eventsBound) return;
    _eventsBound = true;
    StoreNotifications n;
    n.products_fetched = [](const std::vector<StoreProduct>& products) {
        if (IAPManager* m = Live()) m->OnProductsFetched(products);
    };
    n.products_fetch_failed = [](const std::vector<StoreProductDefinition>&) {
        if (IAPManager* m = Live()) m->OnProductsFetchFailed();
    };
    n.purchases_fetched = [](const std::vector<StoreOrder>&) {
        if (IAPManager* m = Live()) m->OnChanged.Invoke();
    };
    n.purchases_fetch_failed = [] {
        if (IAPManager* m = Live()) m->OnChanged.Invoke();
    };
    n.purchase_pending = [](const StoreOrder& order) {
        if (IAPManager* m = Live()) m->OnPurchasePending(order);
    };
    n.purchase_confirmed = [](const StoreOrder& order) {
        if (IAPManager* m = Live(); m && !order.failed) m->OnChanged.Invoke();
    };
    n.purchase_failed = [](const StoreOrder& order, const std::string& reason) {
        if (IAPManager* m = Live()) m->OnPurchaseFailed(order, reason);
    };
    n.disconnected = [] { Log::Warn("store", "the store disconnected"); };
    Services::Store().Bind(std::move(n));
}

void IAPManager::Init(std::function<void()> callback) {
    if (_isReady) {
        if (callback) callback();
        return;
    }
    // Callers that arrive during a running attempt just join the queue, and one answer releases
    // them all. The callback carries no result: it also runs after a failure, so callers have to
    // ask IsAvailable.
    if (callback) _initCallbacks.push_back(std::move(callback));
    if (_isInitializing) return;
    _isInitializing = true;
    // Bound before connecting, so that no notice the connection brings finds the handlers missing.
    BindEvents();
    Services::Store().Connect([](bool ok, const std::string& why) {
        IAPManager* m = Live();
        if (!m) return;
        if (!ok) {
            Log::Info("store", "not connected (" + why + "); nothing is for sale");
            // Clearing both flags before the callbacks run lets a later Init start a new attempt.
            m->_isInitializing = m->_isReady = false;
            m->OnChanged.Invoke();
            m->FinishInit();
            return;
        }
        std::vector<StoreProductDefinition> definitions;
        for (const auto& p : InAppUtil::Catalogue()) {
            const std::string id = InAppUtil::ProductId(p.suffix);
            definitions.push_back({id, id, true});
        }
        Services::Store().FetchProducts(definitions);
    });
}

void IAPManager::FinishInit() {
    // The list is moved out first, because a callback may call Init again and push to
    // _initCallbacks, which would invalidate the loop's iterators.
    auto callbacks = std::move(_initCallbacks);
    _initCallbacks.clear();
    for (auto& cb : callbacks)
        if (cb) cb();
}

void IAPManager::OnProductsFetched(const std::vector<StoreProduct>& products) {
    // A product without a price text is passed over, so it does not overwrite a known price with a
    // blank.
    for (const auto& p : products)
        if (!p.definition.id.empty() && !p.localized_price.empty())
            InAppString::SetPrice(p.definition.id, p.localized_price);
    _isInitializing = false;
    // Set before the listeners and callbacks run, so they already see products as available and a
    // nested Init answers at once.
    _isReady = true;
    Log::Info("store", "connected; " + std::to_string(products.size()) + " products");
    OnChanged.Invoke();
    FinishInit();
    Services::Store().FetchPurchases();
}

void IAPManager::OnProductsFetchFailed() {
    // A failed refetch does not take a working shop offline; the products fetched earlier stay on
    // sale.
    if (_isReady) return;
    Log::Warn("store", "the products could not be fetched; nothing is for sale");
    _isInitializing = false;
    OnChanged.Invoke();
    FinishInit();
}

bool IAPManager::IsAvailable(const std::string& productId) const {
    const StoreProduct* p = GetProduct(productId);
    return _isReady && p && p->available_to_purchase;
}

const StoreProduct* IAPManager::GetProduct(const std::string& productId) const {
    if (productId.empty()) return nullptr;
    return Services::Store().GetProduct(productId);
}

// Returns nothing about the outcome: it arrives later as a pending or failed notice.
void IAPManager::Purchase(const std::string& productId) {
    if (MarketOffManager::IsOff() || !IsAvailable(productId)) return;
    Services::Store().Purchase(productId);
}

void IAPManager::RestorePurchases() {
    if (!_isReady) return;
    Services::Store().RestoreTransactions([](bool ok, const std::string& error) {
        Log::Info("store", ok ? "purchases restored" : "restoring purchases failed: " + error);
    });
}

void IAPManager::OnPurchaseFailed(const StoreOrder& order, const std::string& reason) {
    // A failed order can have an empty cart, so the first entry is read only when there is one.
    const std::string product = order.cart.empty() ? "" : order.cart[0];
    Log::Info("store", "purchase of " + product + " gave nothing: " + reason);
    if (!tell_player) return;
    if (reason == "cancelled") return tell_player("iap_cancelled");
    if (reason == "declined") return tell_player("iap_declined");
    if (reason == "deferred") return tell_player("iap_deferred");
    tell_player("iap_failed");
}

// Splits the saved text at "|" into a list, oldest first, and a set for lookup. "A|B||A" gives A,
// B: the empty piece is skipped and the second A is refused by the set, so both hold the same ids.
void IAPManager::LoadGranted() {
    if (_grantedLoaded) return;
    _grantedLoaded = true;
    _grantedOrder.clear();
    _grantedTx.clear();
    const std::string text = Services::Prefs().GetString(PREFS_GRANTED, "");
    std::size_t start = 0;
    while (start <= text.size()) {
        // With no further separator find returns npos, which min turns into the text's end; start
        // then passes the size and the loop stops.
        const std::size_t end = std::min(text.find('|', start), text.size());
        std::string id = text.substr(start, end - start);
        if (!id.empty() && _grantedTx.insert(id).second) _grantedOrder.push_back(std::move(id));
        start = end + 1;
    }
}

void IAPManager::SaveGranted() {
    PreferencesStore& prefs = Services::Prefs();
    while (_grantedOrder.size() > static_cast<std::size_t>(GRANTED_MAX)) {
        // Erased from the set while the front string still exists, then popped. The oldest ids go
        // first, so GRANTED_MAX sets how far back a repeated delivery is recognised.
        _grantedTx.erase(_grantedOrder.front());
        _grantedOrder.pop_front();
    }
    if (_grantedOrder.empty()) {
        prefs.DeleteKey(PREFS_GRANTED);
    } else {
        std::string text;
        for (const auto& id : _grantedOrder) text += (text.empty() ? "" : "|") + id;
        prefs.SetString(PREFS_GRANTED, text);
    }
    prefs.Flush();
}

bool IAPManager::IsGranted(const std::string& tx) {
    LoadGranted();
    return _grantedTx.count(tx) > 0;
}

void IAPManager::OnPurchasePending(const StoreOrder& order) {
    const std::string& tx = order.transaction_id;
    // No receipt that holds, no grant; and the order stays open, so a true one is not lost.
    const ReceiptCheck check = verifier_.Verify(order);
    if (!check.ok) {
        Log::Warn("store", Describe(tx) + " is not granted: " + check.why);
        return;
    }
    // Left open too: a later version that sells the product can still grant it.
    if (!InAppUtil::IsShopProduct(check.product)) {
        Log::Warn("store", Describe(tx) + " is for " + check.product + ", which this game does not sell");
        return;
    }
    if (IsGranted(tx)) {
        Log::Info("store", Describe(tx) + " was granted before; confirming it again");
        // The id is saved before an order is confirmed. If the game stops between the two, the
        // next delivery ends here: confirmed, with nothing paid again.
        Services::Store().Confirm(order);
        return;
    }
    GoldManager& wallet = GoldManager::GetInstance();
    wallet.SavePending();  // the batch must not carry (and lose) an unrelated change
    // Read before the grant, which may itself remove the ads; Celebrate needs the earlier state.
    const bool ads_were_removed = AdEntitlement::GetInstance().IsRemoved();
    {
        // The list entry and the goods share one batch. Saved apart, a stop in between would leave
        // either goods that could be granted twice or an id whose goods never came.
        PreferencesStore::Batch batch(Services::Prefs());
        _grantedTx.insert(tx);
        _grantedOrder.push_back(tx);
        SaveGranted();
        InAppUtil::Complete(check.product);
        if (!batch.Commit()) {
            Log::Error("store",
                       Describe(tx) + " could not be saved; it stays open for the store to deliver again");
            // Memory already holds the id and the goods although storage does not, so both are
            // read back. Otherwise the next delivery would count as granted before and be
            // confirmed without a lasting grant.
            _grantedLoaded = false;
            LoadGranted();
            wallet.Reload();
            return;
        }
    }
    Log::Info("store", Describe(tx) + " granted: " + check.product);
    // Confirming closes the order with the store, so it has to wait for the commit.
    Services::Store().Confirm(order);
    InAppUtil::Celebrate(check.product, ads_were_removed);
    OnChanged.Invoke();
}

// Call this before the store is wiped and run the returned function afterwards. The list is
// captured by value, so the wipe cannot touch it; without it, an order still open after the reset
// would be granted a second time.
std::function<void()> IAPManager::KeepAcrossReset() {
    const std::string granted = Services::Prefs().GetString(PREFS_GRANTED, "");
    return [granted] {
        if (!granted.empty()) Services::Prefs().SetString(PREFS_GRANTED, granted);
    };
}

}  // namespace wobble
