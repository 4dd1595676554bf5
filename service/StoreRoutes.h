#pragma once
// The desktop store's back end: products with prices per country, purchases, open orders and their
// confirmation, every paid order carrying a receipt signed with the receipt key.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace wobble::service {

class StoreOrderBook;

struct StoreOptions {
    // Signs the receipts; never logged.
    std::string receipt_key;
    StoreOrderBook* orders = nullptr;
    std::function<std::int64_t()> now_ms;
};

// Adds GET /store/products, /store/purchase, /store/orders and /store/confirm.
void MountStoreRoutes(httplib::Server& server, const StoreOptions& options);

// The price text of a product in a country ("$4.99", "4,99 €", "¥800"); US prices for a country the
// store does not price in; empty for a product it does not sell.
std::string StorePrice(std::string_view product_id, std::string_view country);

}  // namespace wobble::service
