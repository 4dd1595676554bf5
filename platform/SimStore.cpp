/*
 * Plays a phone's store against a local HTTP service, with scenario answers deciding how
 * connections, sheets, payments, receipts and confirmations go. A purchase runs from Purchase
 * through the sheet's answer to Pay, and a paid order passes through Deliver before the game hears
 * of it as pending; the game then ends it with Confirm. Deferred payments come back through
 * LookForApprovals and FetchPurchases, which also deliver through Deliver. Products must be
 * fetched before they can be bought, and one purchase at a time holds purchasing_. Delayed work
 * watches alive_ so that it does nothing once the store is gone.
 */
#include "platform/SimStore.h"

#include <nlohmann/json.hpp>

#include "platform/DeviceClock.h"
#include "platform/FrameLoop.h"
#include "platform/HttpClient.h"
#include "platform/JsonLinesFile.h"
#include "platform/JsonText.h"
#include "platform/Log.h"
#include "platform/ReceiptSignature.h"
#include "platform/SimScenario.h"

namespace wobble {

namespace {

using nlohmann::json;

// The pack a tampered receipt claims instead: the dearest one.
std::string Dearer(const std::string& id) {
    // Swaps the last dotted piece: "game.gem100" becomes "game.gem6500". An id without a dot is
    // kept whole and gets the ending added.
    const std::size_t dot = id.rfind('.');
    return (dot == std::string::npos ? id : id.substr(0, dot)) + ".gem6500";
}

}  // namespace

SimStore::SimStore(std::string service_url, std::string record_path, HttpClient& http, FrameLoop& loop,
                   const DeviceClock& clock, SimScenario& sim)
    : service_url_(std::move(service_url)),
      record_(std::move(record_path)),
      http_(http),
      loop_(loop),
      clock_(clock),
      sim_(sim) {
    // Taken once, so prices and purchases use the same country for the store's whole life, even if
    // the scenario lists several.
    country_ = sim_.Next("store.country", "US");
}

// The callbacks hold alive_ weakly; when it goes with this object they find it expired and return
// before touching any member.
SimStore::~SimStore() {
    *alive_ = false;
}

void SimStore::Record(json line) {
    line["time"] = clock_.UtcNowMs();
    record_.Append(line);
}

// done hears true only for a successful answer whose body is a JSON object, so callers may look up
// keys without checking the type first. It is not called once the store is gone, which is why the
// handlers passed in capture this without a guard of their own.
void SimStore::Get(const std::string& path_and_query, std::function<void(bool, const json&)> done) {
    HttpRequest request;
    request.url = service_url_ + path_and_query;
    request.timeout_ms = 5000;
    request.max_body_bytes = 1u << 20;
    http_.Get(request, [alive = std::weak_ptr<bool>(alive_), done = std::move(done)](const HttpResponse& r) {
        if (alive.expired()) return;
        // Parsed without exceptions: a broken body gives a discarded value, which is not an object
        // and so counts as a failure.
        const json body = json::parse(r.body, nullptr, false);
        if (!r.ok) {
            Log::Warn("store", "the store's service answered " + std::to_string(r.status) +
                                   (r.error.empty() ? "" : " (" + r.error + ")"));
        }
        done(r.ok && body.is_object(), body);
    });
}

void SimStore::Connect(std::function<void(bool, const std::string&)> done) {
    if (sim_.Next("store.connect", "ok") == "fail") {
        Record({{"call", "connect"}, {"answer", "fail"}});
        // Handed to the loop so the refusal arrives as a callback, like a real answer. This path
        // bypasses Get and needs its own guard.
        loop_.Delay(0, [alive = std::weak_ptr<bool>(alive_), done = std::move(done)] {
            if (!alive.expired() && done) done(false, "the scenario refuses the connection");
        });
        return;
    }
    // The product list serves as a probe here: its content is ignored, only whether it arrives
    // counts.
    Get("/store/products?country=" + EscapeUrl(country_),
        [this, done = std::move(done)](bool ok, const json&) {
            Record({{"call", "connect"}, {"answer", ok ? "ok" : "unreachable"}});
            if (done) done(ok, ok ? "" : "the store's service cannot be reached");
        });
}

void SimStore::FetchProducts(const std::vector<StoreProductDefinition>& definitions) {
    std::string ids;
    for (const auto& d : definitions) ids += (ids.empty() ? "" : ",") + d.store_id;
    // The definitions are copied into the handler because the answer comes later and a failure has
    // to hand them back. A failed fetch leaves the products of an earlier one in place.
    Get("/store/products?country=" + EscapeUrl(country_) + "&ids=" + EscapeUrl(ids),
        [this, definitions](bool ok, const json& body) {
            Record({{"call", "products"}, {"answer", ok ? "ok" : "failed"}, {"country", country_}});
            if (!ok || !body.contains("products") || !body["products"].is_array()) {
                if (notifications_.products_fetch_failed) notifications_.products_fetch_failed(definitions);
                return;
            }
            std::map<std::string, std::string> prices;
            for (const auto& p : body["products"])
                if (p.is_object()) prices[JsonText(p, "id")] = JsonText(p, "price");
            std::vector<StoreProduct> fetched;
            for (const auto& d : definitions) {
                StoreProduct product;
                product.definition = d;
                // Prices are looked up by the store's id, but the product is kept under the game's
                // own id, the one Purchase and GetProduct take. A product the service did not
                // price stays listed with an empty price and cannot be bought.
                auto it = prices.find(d.store_id);
                product.localized_price = it == prices.end() ? "" : it->second;
                product.available_to_purchase = !product.localized_price.empty();
                products_[d.id] = product;
                fetched.push_back(product);
            }
            if (notifications_.products_fetched) notifications_.products_fetched(fetched);
        });
}

// Points at the stored entry, so a later fetch can change what the caller sees; nullptr for an id
// no fetch has covered.
const StoreProduct* SimStore::GetProduct(const std::string& id) const {
    auto it = products_.find(id);
    return it == products_.end() ? nullptr : &it->second;
}

void SimStore::Fail(const StoreOrder& order, const std::string& reason) {
    if (notifications_.purchase_failed) notifications_.purchase_failed(order, reason);
}

// Every way out that does not pay reports a failed order whose cart names the product. The checks
// come before the sheet's scenario answer is taken, so an unavailable or busy attempt does not use
// one up.
void SimStore::Purchase(const std::string& id) {
    StoreOrder none;
    none.cart = {id};
    none.failed = true;
    const StoreProduct* product = GetProduct(id);
    if (!product || !product->available_to_purchase) {
        Record({{"call", "purchase"}, {"product", id}, {"answer", "unavailable"}});
        loop_.Delay(0, [this, none, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired()) Fail(none, "unavailable");
        });
        return;
    }
    if (purchasing_) {
        Record({{"call", "purchase"}, {"product", id}, {"answer", "busy"}});
        loop_.Delay(0, [this, none, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired()) Fail(none, "busy");
        });
        return;
    }
    // Held from here until the sheet is cancelled, the payment is declined or the service answers;
    // each of those paths must release it, or every later purchase would be busy.
    purchasing_ = true;
    const Sheet sheet{id, product->localized_price, sim_.Next("store.sheet", "manual")};
    // The callable may be copied, so the answered flag is shared between the copies: only the
    // first answer counts, and a second tap cannot pay twice.
    auto answer = [this, id, none, mode = sheet.mode, answered = std::make_shared<bool>(false),
                   alive = std::weak_ptr<bool>(alive_)](bool buy) {
        if (alive.expired() || *answered) return;
        *answered = true;
        Record({{"call", "sheet"}, {"product", id}, {"mode", mode}, {"answer", buy ? "buy" : "cancel"}});
        if (buy) return Pay(id);
        // Released before the game is told, so its handler can start another purchase right away.
        purchasing_ = false;
        Fail(none, "cancelled");
    };
    // The presenter takes over the duty to call answer; until it does, the store stays busy.
    if (presenter_) return presenter_(sheet, answer);
    // No sheet to show (a run without the game's screens): automatic answers come by themselves.
    if (sheet.mode == "manual")
        Log::Warn("store", "no purchase sheet can be shown; the purchase is cancelled");
    // With no presenter only "auto-buy" buys. "manual" cancels without the pause, as nobody could
    // tap, and any other word cancels after it.
    loop_.Delay(sheet.mode == "manual" ? 0 : kAutoAnswerSec,
                [answer, buy = sheet.mode == "auto-buy"]() mutable { answer(buy); });
}

// Runs with purchasing_ still held. A declined payment never reaches the service; the others place
// an order there, deferred when the scenario asks for it.
void SimStore::Pay(const std::string& id) {
    const std::string payment = sim_.Next("store.payment", "ok");
    StoreOrder none;
    none.cart = {id};
    none.failed = true;
    if (payment == "declined") {
        Record({{"call", "payment"}, {"product", id}, {"answer", "declined"}});
        purchasing_ = false;
        return Fail(none, "declined");
    }
    int defer_sec = 0;
    if (payment.rfind("pending:", 0) == 0) {
        try {
            // "pending:20" defers by 20 seconds, and "pending:0" is raised to 1, since 0 would
            // mean an immediate payment below. Text that is no number throws and falls back to 5.
            defer_sec = std::max(1, std::stoi(payment.substr(8)));
        } catch (...) {
            Log::Warn("store", "scenario payment \"" + payment + "\" wants pending:SECONDS; taking 5");
            defer_sec = 5;
        }
    } else if (payment != "ok") {
        Log::Warn("store", "unknown scenario payment \"" + payment + "\"; paying");
    }
    std::string query = "/store/purchase?product=" + EscapeUrl(id) + "&country=" + EscapeUrl(country_);
    if (defer_sec > 0) query += "&defer_sec=" + std::to_string(defer_sec);
    Get(query, [this, id, none, defer_sec](bool ok, const json& body) {
        // Cleared first, so it is released on the failed, deferred and paid paths alike. While an
        // approval is outstanding other products can be bought.
        purchasing_ = false;
        if (!ok || !body.contains("order") || !body["order"].is_object()) {
            Record({{"call", "payment"}, {"product", id}, {"answer", "failed"}});
            return Fail(none, "network");
        }
        const json& order = body["order"];
        Record({{"call", "payment"},
                {"product", id},
                {"answer", defer_sec > 0 ? "deferred" : "ok"},
                {"tx", JsonText(order, "tx")}});
        if (defer_sec > 0) {
            // Told as a failure for now, but with the transaction id, which the immediate failures
            // lack; the game can match it with the order that arrives later.
            StoreOrder deferred = none;
            deferred.transaction_id = JsonText(order, "tx");
            Fail(deferred, "deferred");
            // The approval arrives like any open order, with a later look at the orders.
            awaiting_approval_.insert(deferred.transaction_id);
            // With "pending:5" the first look comes after 5.25 seconds, just past the approval,
            // and the last of the 30 about 29 seconds later.
            LookForApprovals(defer_sec + 0.25, 30);
            return;
        }
        StoreOrder delivered = Deliver(order);
        if (notifications_.purchase_pending) notifications_.purchase_pending(delivered);
    });
}

// Turns the service's order into what the game receives, altered as the scenario says. Each
// delivery takes one "store.receipt" answer, so an open order fetched twice takes two and may look
// different each time.
StoreOrder SimStore::Deliver(const json& order) {
    StoreOrder out;
    out.transaction_id = JsonText(order, "tx");
    out.cart = {JsonText(order, "product")};
    json receipt = order.contains("receipt") ? order["receipt"] : json();
    const std::string tamper = sim_.Next("store.receipt", "ok");
    if (tamper == "tampered" && receipt.is_object()) {
        // Someone between the store and the game claims the dearest pack for the price of this one.
        json payload = json::parse(JsonText(receipt, "payload"), nullptr, false);
        if (payload.is_object()) {
            // The payload is JSON kept as text, hence the parse and the dump. Cart and payload now
            // name the same dearer pack, while the signature is still the one for the old payload.
            payload["product"] = Dearer(out.cart[0]);
            out.cart = {payload["product"].get<std::string>()};
            receipt["payload"] = payload.dump();
        }
    } else if (tamper == "forged" && receipt.is_object()) {
        // The reverse case: the payload is unchanged but signed with a different key.
        receipt["signature"] = SignReceiptPayload("not-the-store's-key", JsonText(receipt, "payload"));
    } else if (tamper == "missing") {
        receipt = json();
    } else if (tamper == "no-tx") {
        out.transaction_id.clear();
    }
    // Logs the id from the service's order, because "no-tx" has already cleared the one handed
    // out.
    if (tamper != "ok") Record({{"call", "receipt"}, {"tx", JsonText(order, "tx")}, {"answer", tamper}});
    out.receipt = receipt.is_object() ? receipt.dump() : "";
    return out;
}

// A dropped or failed confirmation sends the game no notification, and the service still lists the
// order as open, so a later fetch delivers it again. An order without a transaction id is always
// dropped, as there is nothing to name it by.
void SimStore::Confirm(const StoreOrder& order) {
    const std::string answer = sim_.Next("store.confirm", "ok");
    if (answer == "drop" || order.transaction_id.empty()) {
        Record({{"call", "confirm"}, {"tx", order.transaction_id}, {"answer", "dropped"}});
        return;
    }
    Get("/store/confirm?tx=" + EscapeUrl(order.transaction_id), [this, order](bool ok, const json&) {
        Record({{"call", "confirm"}, {"tx", order.transaction_id}, {"answer", ok ? "ok" : "failed"}});
        if (!ok) return;
        if (notifications_.purchase_confirmed) notifications_.purchase_confirmed(order);
    });
}

void SimStore::LookForApprovals(double after_sec, int tries) {
    loop_.Delay(
        after_sec,
        [this, tries, alive = std::weak_ptr<bool>(alive_)] {
            // Also ends the chain: once a fetch has listed the last awaited order, the next look
            // finds the set empty and stops.
            if (alive.expired() || awaiting_approval_.empty()) return;
            FetchPurchases();
            // The service approves on its own clock, which a fast run outpaces: look again a while.
            if (tries > 1) LookForApprovals(1.0, tries - 1);
        },
        TimeKind::Unscaled);
}

void SimStore::FetchPurchases() {
    // Handles a start-up look, a restore and the approval polling alike. The full list is
    // announced first, then each order as pending, from the same delivered copies.
    Get("/store/orders", [this](bool ok, const json& body) {
        if (!ok || !body.contains("orders") || !body["orders"].is_array()) {
            Record({{"call", "orders"}, {"answer", "failed"}});
            if (notifications_.purchases_fetch_failed) notifications_.purchases_fetch_failed();
            return;
        }
        std::vector<StoreOrder> orders;
        for (const auto& o : body["orders"]) {
            if (!o.is_object()) continue;
            // Being listed is what counts as approved, so polling no longer waits for this order.
            awaiting_approval_.erase(JsonText(o, "tx"));
            orders.push_back(Deliver(o));
        }
        Record({{"call", "orders"}, {"answer", "ok"}, {"open", orders.size()}});
        if (notifications_.purchases_fetched) notifications_.purchases_fetched(orders);
        // Open orders come again until the game confirms them.
        for (const auto& order : orders)
            if (notifications_.purchase_pending) notifications_.purchase_pending(order);
    });
}

void SimStore::RestoreTransactions(std::function<void(bool, const std::string&)> done) {
    Record({{"call", "restore"}});
    FetchPurchases();
    // Reports that the request was made, not how it went: the orders, or a failed fetch, reach the
    // game through the notifications.
    loop_.Delay(0, [done = std::move(done), alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired() && done) done(true, "");
    });
}

}  // namespace wobble
