/*
 * Serves prices, purchases, open orders and confirmations as JSON over GET routes. There is no
 * list of full product ids: an id is valid if it ends in a known pack suffix, and its price is a
 * ready-made text chosen by country. The handlers turn query values into calls on the order book
 * and its results into HTTP statuses. A paid order carries a signed receipt until it is confirmed,
 * so a client that lost an answer can ask for its orders again.
 */
#include "service/StoreRoutes.h"

#include <httplib.h>

#include <array>
#include <nlohmann/json.hpp>

#include "platform/ReceiptSignature.h"
#include "service/ServiceRoutes.h"
#include "service/StoreOrderBook.h"

namespace wobble::service {

namespace {

struct PackPrices {
    const char* suffix;
    // US, GB, euro countries, JP
    std::array<const char*, 4> prices;
};

constexpr PackPrices kPacks[] = {
    {".gem100", {"$0.99", "£0.99", "0,99 €", "¥160"}},
    {".gem500", {"$4.99", "£4.99", "4,99 €", "¥800"}},
    {".gem1200", {"$9.99", "£9.99", "9,99 €", "¥1,600"}},
    {".gem2500", {"$19.99", "£19.99", "19,99 €", "¥3,000"}},
    {".gem6500", {"$49.99", "£49.99", "49,99 €", "¥7,800"}},
    {".starterpack1", {"$0.99", "£0.99", "0,99 €", "¥160"}},
};

// The result indexes PackPrices::prices, so the two orders must agree. A country not named here
// falls to column 0: "FR" gives 2, "CH" gets the US price.
int PriceColumn(std::string_view country) {
    if (country == "GB") return 1;
    for (const char* euro : {"DE", "FR", "ES", "IT", "NL", "AT", "BE", "PT", "GR", "IE", "FI"})
        if (country == euro) return 2;
    if (country == "JP") return 3;
    return 0;
}

// Ids are the application id and a pack suffix, in plain characters only.
const PackPrices* FindPack(std::string_view id) {
    if (id.size() > 128) return nullptr;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return nullptr;
    for (const auto& pack : kPacks) {
        const std::string_view suffix = pack.suffix;
        // The id must be longer than the suffix, so ".gem100" alone is refused. For "app.gem100"
        // the last 7 of 10 characters match the first pack.
        if (id.size() > suffix.size() && id.substr(id.size() - suffix.size()) == suffix) return &pack;
    }
    return nullptr;
}

std::string CountryOf(const httplib::Request& request) {
    std::string country = request.get_param_value("country");
    // A missing value is empty and becomes US, as does "de" in lower case; "ZZ" passes and is
    // later priced as US.
    if (country.size() != 2 || !std::isupper(static_cast<unsigned char>(country[0])) ||
        !std::isupper(static_cast<unsigned char>(country[1])))
        return "US";
    return country;
}

nlohmann::json OrderJson(const StoreOrder& order, const std::string& key) {
    nlohmann::json out = {{"tx", order.tx}, {"product", order.product}, {"state", order.state}};
    if (order.state == "purchased") {
        // The payload goes out as a string, not as an object, so the client can check the
        // signature over the very bytes that were signed. Its time is the order's creation time,
        // so asking again gives the same payload.
        const std::string payload = nlohmann::json{
            {"tx", order.tx},
            {"product", order.product},
            {"state", "purchased"},
            {"time", order.created_ms}}.dump();
        out["receipt"] = {{"payload", payload}, {"signature", SignReceiptPayload(key, payload)}};
    }
    return out;
}

void Answer(httplib::Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    // Orders change with every call; nothing on the way may keep an answer.
    response.set_header("Cache-Control", "no-store");
    response.set_content(body.dump(), "application/json");
}

}  // namespace

std::string StorePrice(std::string_view product_id, std::string_view country) {
    const PackPrices* pack = FindPack(product_id);
    return pack ? pack->prices[static_cast<std::size_t>(PriceColumn(country))] : "";
}

void MountStoreRoutes(httplib::Server& server, const StoreOptions& options) {
    auto now_ms = options.now_ms ? options.now_ms : std::function<std::int64_t()>(&SystemNowMs);
    // The handlers use this plain pointer unchecked, so the book must be set and outlive the
    // routes; the key is copied.
    StoreOrderBook* book = options.orders;
    const std::string key = options.receipt_key;

    server.Get("/store/products", [](const httplib::Request& request, httplib::Response& response) {
        const std::string country = CountryOf(request);
        nlohmann::json products = nlohmann::json::array();
        std::string ids = request.get_param_value("ids");
        std::size_t start = 0;
        while (start <= ids.size() && products.size() < 64) {
            // Without a further comma, find gives npos and min turns it into the text's end. For
            // "a.gem100,b" the passes take 0 to 8 and 9 to 10, then start is 11 and the loop ends.
            // The limit of 64 counts products found, not ids asked for.
            const std::size_t end = std::min(ids.find(',', start), ids.size());
            const std::string id = ids.substr(start, end - start);
            if (const std::string price = StorePrice(id, country); !price.empty())
                products.push_back({{"id", id}, {"price", price}});
            start = end + 1;
        }
        Answer(response, 200, {{"country", country}, {"products", products}});
    });

    server.Get("/store/purchase",
               [book, key, now_ms](const httplib::Request& request, httplib::Response& response) {
                   const std::string product = request.get_param_value("product");
                   if (!FindPack(product)) return Answer(response, 404, {{"error", "no such product"}});
                   std::int64_t defer_sec = 0;
                   const std::string defer = request.get_param_value("defer_sec");
                   if (!defer.empty()) {
                       try {
                           // stoll throws on text without a number and on overflow, both answered
                           // with 400. The clamp turns -5 into 0, paid at once, and 100000 into
                           // 86400, which also keeps the multiplication by 1000 below far from
                           // overflow.
                           defer_sec = std::clamp<std::int64_t>(std::stoll(defer), 0, 86400);
                       } catch (...) {
                           return Answer(response, 400, {{"error", "defer_sec wants seconds"}});
                       }
                   }
                   auto order = book->Take(product, CountryOf(request), defer_sec * 1000, now_ms());
                   if (!order) return Answer(response, 503, {{"error", "the order could not be saved"}});
                   Answer(response, 200, {{"order", OrderJson(*order, key)}});
               });

    server.Get("/store/orders", [book, key, now_ms](const httplib::Request&, httplib::Response& response) {
        nlohmann::json orders = nlohmann::json::array();
        // Asking for the orders is also what moves due deferred ones to purchased; each order
        // listed here is paid and so has a receipt.
        for (const auto& order : book->OpenOrders(now_ms())) orders.push_back(OrderJson(order, key));
        Answer(response, 200, {{"orders", orders}});
    });

    server.Get("/store/confirm",
               [book, now_ms](const httplib::Request& request, httplib::Response& response) {
                   const std::string tx = request.get_param_value("tx");
                   switch (book->Confirm(tx, now_ms())) {
                       case StoreOrderBook::ConfirmResult::Confirmed:
                       // Both give the same answer, so a client that repeats a confirmation after
                       // losing the first answer still succeeds.
                       case StoreOrderBook::ConfirmResult::AlreadyConfirmed:
                           return Answer(response, 200, {{"tx", tx}, {"state", "confirmed"}});
                       case StoreOrderBook::ConfirmResult::Unknown:
                           return Answer(response, 404, {{"error", "no such order"}});
                       case StoreOrderBook::ConfirmResult::NotPaid:
                           return Answer(response, 409, {{"error", "the order is not paid yet"}});
                       // The order is still purchased after a failed save, so the same call can be
                       // made again.
                       case StoreOrderBook::ConfirmResult::NotSaved:
                           return Answer(response, 503, {{"error", "the confirmation could not be saved"}});
                   }
               });
}

}  // namespace wobble::service
