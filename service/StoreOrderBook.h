#pragma once
// The desktop store's order book, like a store account: every order taken, whether it was confirmed, kept
// in a file so that a killed or restarted service loses none. Safe to share between request threads.
#include <cstdint>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace wobble::service {

struct StoreOrder {
    std::string tx;
    std::string product;
    std::string country;
    // "deferred" (waiting for approval until ready_ms), "purchased" (paid, open), "confirmed".
    std::string state;
    std::int64_t created_ms = 0;
    std::int64_t ready_ms = 0;
    std::int64_t confirmed_ms = 0;
};

class StoreOrderBook {
public:
    enum class ConfirmResult { Confirmed, AlreadyConfirmed, Unknown, NotPaid, NotSaved };

    // Reads the book at path (a missing file is an empty book); false with a reason when the file
    // cannot be read or is not a book. An empty path keeps the orders in memory only.
    bool Open(const std::string& path, std::string* why);

    // Takes an order, paid at once or deferred for defer_ms; nullopt (logged to stderr) when the book
    // could not be written, so no order exists that a restart would not find.
    std::optional<StoreOrder> Take(const std::string& product, const std::string& country,
                                   std::int64_t defer_ms, std::int64_t now_ms);
    // Paid orders not confirmed yet; deferred orders whose approval time has come are paid first.
    std::vector<StoreOrder> OpenOrders(std::int64_t now_ms);
    ConfirmResult Confirm(const std::string& tx, std::int64_t now_ms);
    std::vector<StoreOrder> All() const;

private:
    // Writes the whole book to a temporary file, syncs it and renames it over the book.
    bool SaveLocked(std::string* why) const;
    bool PayDueLocked(std::int64_t now_ms);
    static void ReadOrders(const nlohmann::json& list, std::vector<StoreOrder>& orders);

    mutable std::mutex mutex_;
    std::string path_;
    std::vector<StoreOrder> orders_;
};

}  // namespace wobble::service
