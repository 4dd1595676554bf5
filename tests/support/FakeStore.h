/*
 * Implements the store interface in memory, so a test decides when each step of a purchase
 * happens. Bind must come before FetchProducts and Deliver, because both call straight into the
 * bound notifications. Purchase just records the id; an order reaches the game when the test
 * builds one with Paid and passes it to Deliver.
 */
#pragma once
// A store the test drives by hand: connecting and fetching answer at once with the prices given, the
// test delivers orders, and every purchase and confirmation is recorded.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ReceiptSignature.h"
#include "platform/StoreService.h"

namespace wobble::test {

class FakeStore : public StoreService {
public:
    void Bind(StoreNotifications n) override { notifications = std::move(n); }
    void Connect(std::function<void(bool, const std::string&)> done) override {
        ++connects;
        // Runs done before Connect returns, so the caller must already be ready for the answer.
        done(connect_ok, connect_ok ? "" : "refused");
    }
    void FetchProducts(const std::vector<StoreProductDefinition>& definitions) override {
        std::vector<StoreProduct> out;
        for (const auto& d : definitions) {
            // A product without an entry in prices is still reported, with an empty price and its
            // last field false.
            StoreProduct p{d, prices.count(d.id) ? prices[d.id] : "", prices.count(d.id) > 0};
            products[d.id] = p;
            out.push_back(p);
        }
        notifications.products_fetched(out);
    }
    const StoreProduct* GetProduct(const std::string& id) const override {
        auto it = products.find(id);
        return it == products.end() ? nullptr : &it->second;
    }
    void Purchase(const std::string& id) override { purchases.push_back(id); }
    void Confirm(const StoreOrder& order) override {
        confirmed.push_back(order.transaction_id);
        // Lets a test look at the state at the very moment of confirmation, for example whether
        // the goods were already granted.
        if (on_confirm) on_confirm();
    }
    void FetchPurchases() override { ++fetches; }
    void RestoreTransactions(std::function<void(bool, const std::string&)> done) override { done(true, ""); }

    // A paid order for product with a receipt signed as the desktop store signs it.
    static StoreOrder Paid(const std::string& product, const std::string& tx,
                           const std::string& key = WOBBLE_STORE_RECEIPT_KEY) {
        // The payload is dumped once and embedded as a string, so the signature covers exactly the
        // text in the receipt. Passing another key gives a well-formed receipt with a different
        // signature.
        const std::string payload =
            nlohmann::json{{"tx", tx}, {"product", product}, {"state", "purchased"}, {"time", 1}}.dump();
        StoreOrder order;
        order.cart = {product};
        order.transaction_id = tx;
        order.receipt =
            nlohmann::json{{"payload", payload}, {"signature", SignReceiptPayload(key, payload)}}.dump();
        return order;
    }
    void Deliver(const StoreOrder& order) { notifications.purchase_pending(order); }

    StoreNotifications notifications;
    std::map<std::string, std::string> prices;
    std::map<std::string, StoreProduct> products;
    std::vector<std::string> purchases;
    std::vector<std::string> confirmed;
    std::function<void()> on_confirm;
    bool connect_ok = true;
    int connects = 0;
    int fetches = 0;
};

}  // namespace wobble::test
