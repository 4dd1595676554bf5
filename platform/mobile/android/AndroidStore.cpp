// The store on Android: Google Play Billing through StoreBridge.java. Purchases are handed over as Play
// gives them (original JSON and signature); the game's verifier checks Play's signature with the build's
// licence key before anything is granted, and only a granted purchase is consumed or acknowledged.
#include <map>
#include <nlohmann/json.hpp>

#include "platform/JsonText.h"
#include "platform/Log.h"
#include "platform/mobile/MainThreadQueue.h"
#include "platform/mobile/PhoneReceipt.h"
#include "platform/mobile/android/AndroidServices.h"
#include "platform/mobile/android/Jni.h"

#ifndef WOBBLE_PLAY_LICENSE_KEY
// Used when the build defines no key of its own; AndroidReceiptHolds passes whichever value
// applies to PlaySignatureHolds.
#define WOBBLE_PLAY_LICENSE_KEY ""
#endif

namespace wobble {

namespace {

using json = nlohmann::json;
// The Java class behind every call below; the exported functions at the end of the file carry the
// same package and class in their names.
constexpr const char* kBridge = "com/wobbleroo/pet/StoreBridge";

class AndroidStore;
// Follows the one live store: set by its constructor, cleared by its destructor. Queued answers
// check it, so an answer that arrives after the store is gone is dropped.
AndroidStore* g_store = nullptr;  // game thread only

class AndroidStore : public StoreService {
public:
    AndroidStore() { g_store = this; }
    ~AndroidStore() override { g_store = nullptr; }

    void Bind(StoreNotifications notifications) override { notify_ = std::move(notifications); }
    void Connect(std::function<void(bool, const std::string&)> done) override {
        // Kept until nativeConnected leads to OnConnected; connecting again before that replaces
        // the waiting callback.
        connected_ = std::move(done);
        jni::CallStatic(kBridge, "connect", "()V");
    }
    void FetchProducts(const std::vector<StoreProductDefinition>& definitions) override {
        json ids = json::array();
        for (const auto& d : definitions) {
            // Definitions add up over calls and are kept by store id, the name Play answers with.
            // OnProducts goes through all of them, not just those of the latest request.
            definitions_[d.store_id] = d;
            ids.push_back(d.store_id);
        }
        JNIEnv* env = jni::Env();
        jni::LocalFrame frame(env);
        // Java receives the ids as one JSON array in a string, such as ["a","b"], so a single
        // string parameter is enough for a list.
        jni::CallStatic(kBridge, "fetchProducts", "(Ljava/lang/String;)V", jni::Java(env, ids.dump()));
    }
    const StoreProduct* GetProduct(const std::string& id) const override {
        auto it = products_.find(id);
        // The pointer leads into the map and stays valid while the store lives, since nothing here
        // erases products; a later OnProducts may change what it points to.
        return it == products_.end() ? nullptr : &it->second;
    }
    void Purchase(const std::string& id) override {
        // The game names products by its own id, while Play is asked with the store id from the
        // definition. Only products Play has answered for are in this map, so buying needs a
        // successful fetch first.
        auto it = products_.find(id);
        if (it == products_.end()) {
            StoreOrder order;
            order.cart = {id};
            order.failed = true;
            // The failure is posted so that the game does not hear of it inside its own Purchase
            // call. The order is copied because the local one is gone by then.
            MainThreadQueue::Post([order] {
                if (g_store && g_store->notify_.purchase_failed) g_store->notify_.purchase_failed(order, "unavailable");
            });
            return;
        }
        JNIEnv* env = jni::Env();
        jni::LocalFrame frame(env);
        jni::CallStatic(kBridge, "purchase", "(Ljava/lang/String;)V",
                        jni::Java(env, it->second.definition.store_id));
    }
    void Confirm(const StoreOrder& order) override {
        // Play confirms by purchase token, which the order does not carry, so it is looked up by
        // transaction id. The entry exists only for orders built by Order and not yet confirmed.
        auto it = tokens_.find(order.transaction_id);
        if (it == tokens_.end() || order.cart.empty()) {
            Log::Warn("store", "confirm of an order the store did not hand over; ignored");
            return;
        }
        auto product = products_.find(order.cart[0]);
        const bool consumable = product == products_.end() || product->second.definition.consumable;
        JNIEnv* env = jni::Env();
        jni::LocalFrame frame(env);
        jni::CallStatic(kBridge, "confirm", "(Ljava/lang/String;Ljava/lang/String;Z)V",
                        jni::Java(env, order.transaction_id), jni::Java(env, it->second),
                        static_cast<jboolean>(consumable));
    }
    void FetchPurchases() override { jni::CallStatic(kBridge, "fetchPurchases", "()V"); }
    void RestoreTransactions(std::function<void(bool, const std::string&)> done) override {
        // Play keeps every owned purchase; restoring is asking for them again.
        restored_ = std::move(done);
        // There is no separate answer for a restore: OnPurchases calls restored_ after its usual
        // notifications.
        FetchPurchases();
    }

    // ---- answers from Java, on the game's thread
    void OnConnected(bool ok, const std::string& why) {
        // The caller's callback hears of a failure first, then the general disconnected
        // notification follows; a successful connection sends only the former.
        if (auto done = std::move(connected_)) done(ok, why);
        if (!ok && notify_.disconnected) notify_.disconnected();
    }
    void OnProducts(const std::string& list_json) {
        const auto list = json::parse(list_json, nullptr, false);
        std::vector<StoreProduct> fetched;
        std::vector<StoreProductDefinition> failed;
        std::map<std::string, std::string> prices;
        // Prices are indexed by store id for the lookup below. An unreadable list leaves the index
        // empty, so every definition is then reported as failed.
        if (list.is_array())
            for (const auto& p : list) prices[JsonText(p, "id")] = JsonText(p, "price");
        // Walking the definitions and not the answer shows which products Play left out. With a
        // and b defined and only a in the list, a goes to fetched and into products_, and b goes
        // to failed.
        for (const auto& [store_id, definition] : definitions_) {
            auto price = prices.find(store_id);
            if (price == prices.end()) {
                failed.push_back(definition);
                continue;
            }
            StoreProduct product{definition, price->second, true};
            // Stored before products_fetched is sent, so the game can already call GetProduct or
            // Purchase from that notification.
            products_[definition.id] = product;
            fetched.push_back(product);
        }
        if (!fetched.empty() && notify_.products_fetched) notify_.products_fetched(fetched);
        if (!failed.empty() && notify_.products_fetch_failed) notify_.products_fetch_failed(failed);
    }
    // One Play purchase: its state decides whether the game is asked to grant it.
    StoreOrder Order(const std::string& original_json, const std::string& signature) {
        const auto original = json::parse(original_json, nullptr, false);
        StoreOrder order;
        order.transaction_id = PlayTransactionId(original_json);
        order.cart = {GameProductId(JsonText(original, "productId"))};
        order.receipt = PlayReceipt(original_json, signature);
        tokens_[order.transaction_id] = JsonText(original, "purchaseToken");
        return order;
    }
    void OnPurchase(const std::string& original_json, const std::string& signature, const std::string& state) {
        StoreOrder order = Order(original_json, signature);
        // The game is asked to grant only a purchased order, through purchase_pending. Any other
        // state is sent as a failure with the state's text as the reason, so a payment still
        // pending arrives there too.
        if (state == "purchased") {
            if (notify_.purchase_pending) notify_.purchase_pending(order);
        } else {
            order.failed = true;
            if (notify_.purchase_failed) notify_.purchase_failed(order, state);
        }
    }
    void OnPurchaseFailed(const std::string& reason) {
        // Only a reason comes from Java here, so the order names neither product nor transaction.
        StoreOrder order;
        order.failed = true;
        if (notify_.purchase_failed) notify_.purchase_failed(order, reason);
    }
    void OnPurchases(const std::string& list_json, bool ok) {
        const auto list = json::parse(list_json, nullptr, false);
        // A failed listing also has to answer a waiting restore, or its caller would wait on
        // without a result.
        if (!ok || !list.is_array()) {
            if (notify_.purchases_fetch_failed) notify_.purchases_fetch_failed();
            if (auto done = std::move(restored_)) done(false, "Play could not list the purchases");
            return;
        }
        // The list is local and complete before the game hears of anything. All tokens are
        // recorded by then, so a handler may call Confirm at once.
        std::vector<StoreOrder> open;
        for (const auto& p : list)
            if (JsonText(p, "state") == "purchased")
                open.push_back(Order(JsonText(p, "original"), JsonText(p, "signature")));
        // The order of news is fixed: the whole list, then each purchase to grant, then the
        // restore's result, so a restore reports success only after its purchases have been
        // offered.
        if (notify_.purchases_fetched) notify_.purchases_fetched(open);
        // Purchases not consumed or acknowledged yet come again until the game confirms them.
        for (const auto& order : open)
            if (notify_.purchase_pending) notify_.purchase_pending(order);
        if (auto done = std::move(restored_)) done(true, "");
    }
    void OnConfirmed(const std::string& tx, bool ok) {
        // The token stays in the map on failure, so the same order can be confirmed again.
        if (!ok) {
            Log::Warn("store", "Play did not take the confirmation; the order comes again");
            return;
        }
        auto it = tokens_.find(tx);
        if (it == tokens_.end()) return;
        // Erasing the token marks the order as settled: a repeated answer for the same transaction
        // finds no entry and returns above without a second notification. The order sent on holds
        // only the transaction id.
        tokens_.erase(it);
        StoreOrder order;
        order.transaction_id = tx;
        if (notify_.purchase_confirmed) notify_.purchase_confirmed(order);
    }
    void OnDisconnected() {
        if (notify_.disconnected) notify_.disconnected();
    }

private:
    std::string GameProductId(const std::string& store_id) const {
        auto it = definitions_.find(store_id);
        // An id that was never defined passes through unchanged, so the order still names the
        // product as Play does.
        return it == definitions_.end() ? store_id : it->second.id;
    }

    StoreNotifications notify_;
    // One waiting callback of each kind. Each is moved out before it is called, so it may start a
    // new request that stores its successor.
    std::function<void(bool, const std::string&)> connected_, restored_;
    std::map<std::string, StoreProductDefinition> definitions_;  // by store id
    // Filled by OnProducts, so it holds only products that Play has returned.
    std::map<std::string, StoreProduct> products_;               // by game id
    // Written by Order and erased by OnConfirmed once Play has taken the confirmation.
    std::map<std::string, std::string> tokens_;                  // purchase token by transaction id
};

// The ad binding has a function of the same name; the anonymous namespace keeps the two apart,
// each bound to its own object.
template <typename Fn>
void OnGameThread(Fn fn) {
    MainThreadQueue::Post([fn = std::move(fn)] {
        if (g_store) fn(*g_store);
    });
}

}  // namespace

std::unique_ptr<StoreService> MakeAndroidStore() { return std::make_unique<AndroidStore>(); }

bool AndroidReceiptHolds(const std::string& payload_and_signature) {
    // PlayReceiptHolds decides what must be signed and compares the claims; the lambda only adds
    // the build's key, which keeps the shared code free of Android settings.
    return PlayReceiptHolds(payload_and_signature, [](const std::string& data, const std::string& signature) {
        return PlaySignatureHolds(WOBBLE_PLAY_LICENSE_KEY, data, signature);
    });
}

}  // namespace wobble

using wobble::AndroidStore;
using wobble::jni::Text;

extern "C" {

JNIEXPORT void JNICALL Java_com_wobbleroo_pet_StoreBridge_nativeConnected(JNIEnv* env, jclass, jboolean ok,
                                                                          jstring why) {
    // The text is copied out of the jstring while this call still runs on Java's thread; ok is a
    // plain number and can be captured as it is.
    wobble::OnGameThread([ok, w = Text(env, why)](AndroidStore& s) { s.OnConnected(ok == JNI_TRUE, w); });
}

JNIEXPORT void JNICALL Java_com_wobbleroo_pet_StoreBridge_nativeProducts(JNIEnv* env, jclass, jstring list) {
    wobble::OnGameThread([l = Text(env, list)](AndroidStore& s) { s.OnProducts(l); });
}

JNIEXPORT void JNICALL Java_com_wobbleroo_pet_StoreBridge_nativePurchase(JNIEnv* env, jclass, jstring original,
                                                                         jstring signature, jstring state) {
    // All three strings are copied here for the same reason. The original must reach PlayReceipt
    // unchanged, because the signature covers its exact text.
    wobble::OnGameThread([o = Text(env, original), sig = Text(env, signature), st = Text(env, state)](
                             AndroidStore& s) { s.OnPurchase(o, sig, st); });
}

JNIEXPORT void JNICALL Java_com_wobbleroo_pet_StoreBridge_nativePurchaseFailed(JNIEnv* env, jclass, jstring reason) {
    wobble::OnGameThread([r = Text(env, reason)](AndroidStore& s) { s.OnPurchaseFailed(r); });
}

JNIEXPORT void JNICALL Java_com_wobbleroo_pet_StoreBridge_nativePurchases(JNIEnv* env, jclass, jstring list,
                                                                          jboolean ok) {
    wobble::OnGameThread([l = Text(env, list), ok](AndroidStore& s) { s.OnPurchases(l, ok == JNI_TRUE); });
}

JNIEXPORT void JNICALL Java_com_wobbleroo_pet_StoreBridge_nativeConfirmed(JNIEnv* env, jclass, jstring tx,
                                                                          jboolean ok) {
    // The transaction id is the one Confirm passed to Java, so OnConfirmed can find the token
    // entry by it.
    wobble::OnGameThread([t = Text(env, tx), ok](AndroidStore& s) { s.OnConfirmed(t, ok == JNI_TRUE); });
}

JNIEXPORT void JNICALL Java_com_wobbleroo_pet_StoreBridge_nativeDisconnected(JNIEnv*, jclass) {
    wobble::OnGameThread([](AndroidStore& s) { s.OnDisconnected(); });
}

}  // extern "C"
