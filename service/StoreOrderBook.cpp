/*
 * Keeps a list of orders in memory and mirrors it to one JSON file, which is rewritten whole when
 * an order changes. Take, OpenOrders and Confirm follow one pattern under the mutex: change the
 * list, save it, and put the old state back if the save fails, so memory does not run ahead of the
 * file. An order starts as deferred or purchased and ends as confirmed. Open sets the path and
 * replaces the list, so it belongs before the first order.
 */
#include "service/StoreOrderBook.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

namespace wobble::service {

namespace {

nlohmann::json ToJson(const StoreOrder& o) {
    return {{"tx", o.tx},
            {"product", o.product},
            {"country", o.country},
            {"state", o.state},
            {"created_ms", o.created_ms},
            {"ready_ms", o.ready_ms},
            {"confirmed_ms", o.confirmed_ms}};
}

std::string NewTransactionId() {
    static std::mutex mutex;
    static std::mt19937_64 rng{std::random_device{}()};
    // The generator is shared by every book, so it needs a lock of its own besides the book's
    // mutex.
    std::lock_guard lock(mutex);
    std::ostringstream id;
    id << "wtx-" << std::hex << rng() << rng();
    return id.str();
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take less than it was given: if 600 of 1000 bytes go through, the next pass
        // offers the other 400.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool StoreOrderBook::Open(const std::string& path, std::string* why) {
    std::lock_guard lock(mutex_);
    path_ = path;
    orders_.clear();
    if (path.empty()) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Only a file that does not exist counts as an empty book; one that exists but will not
        // open is refused, or its orders would look lost.
        if (!std::filesystem::exists(path)) return true;
        if (why) *why = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (!doc.is_object() || !doc.contains("orders") || !doc["orders"].is_array()) {
        if (why) *why = path + " is not an order book";
        return false;
    }
    // A doctored field of the wrong kind makes the book unreadable rather than half read.
    try {
        ReadOrders(doc["orders"], orders_);
    } catch (const nlohmann::json::exception&) {
        orders_.clear();
        if (why) *why = path + " is not an order book";
        return false;
    }
    return true;
}

// Missing members take defaults, but a member of the wrong kind throws. An entry that is no object
// or lacks tx or product is left out, and the next save then drops it from the file.
void StoreOrderBook::ReadOrders(const nlohmann::json& list, std::vector<StoreOrder>& orders) {
    for (const auto& o : list) {
        if (!o.is_object()) continue;
        StoreOrder order;
        order.tx = o.value("tx", "");
        order.product = o.value("product", "");
        order.country = o.value("country", "");
        order.state = o.value("state", "");
        order.created_ms = o.value("created_ms", std::int64_t{0});
        order.ready_ms = o.value("ready_ms", std::int64_t{0});
        order.confirmed_ms = o.value("confirmed_ms", std::int64_t{0});
        if (order.tx.empty() || order.product.empty()) continue;
        orders.push_back(std::move(order));
    }
}

// The caller holds mutex_, which cannot be locked twice, and passes a why that is not null.
bool StoreOrderBook::SaveLocked(std::string* why) const {
    if (path_.empty()) return true;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& o : orders_) list.push_back(ToJson(o));
    const std::string text = nlohmann::json{{"orders", list}}.dump(1) + "\n";
    const std::string temp = path_ + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    // The data must be on disk before the rename, or a crash could leave the book's name on an
    // incomplete file.
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), path_.c_str()) != 0) {
        *why = "cannot write " + path_ + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (folder.empty()) folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here does not count: the new book is already in place, and returning false would
    // make callers undo a change the file holds.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<StoreOrder> StoreOrderBook::Take(const std::string& product, const std::string& country,
                                               std::int64_t defer_ms, std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    StoreOrder order;
    order.tx = NewTransactionId();
    order.product = product;
    order.country = country;
    order.state = defer_ms > 0 ? "deferred" : "purchased";
    order.created_ms = now_ms;
    // A deferral of 60000 taken at 1000000 is ready at 1060000; a negative one counts as none.
    order.ready_ms = now_ms + std::max<std::int64_t>(defer_ms, 0);
    orders_.push_back(order);
    std::string why;
    if (!SaveLocked(&why)) {
        orders_.pop_back();
        std::cerr << "wobble-service: order not taken: " << why << "\n";
        return std::nullopt;
    }
    return order;
}

// Needs mutex_ held. On false the orders stay changed in memory, and the caller has to restore
// them.
bool StoreOrderBook::PayDueLocked(std::int64_t now_ms) {
    bool changed = false;
    for (auto& o : orders_) {
        if (o.state == "deferred" && o.ready_ms <= now_ms) {
            o.state = "purchased";
            changed = true;
        }
    }
    if (!changed) return true;
    std::string why;
    if (SaveLocked(&why)) return true;
    std::cerr << "wobble-service: approved orders not saved: " << why << "\n";
    return false;
}

std::vector<StoreOrder> StoreOrderBook::OpenOrders(std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    // An approval that could not be saved is not handed out: a restart would find it still deferred.
    const std::vector<StoreOrder> before = orders_;
    if (!PayDueLocked(now_ms)) orders_ = before;
    std::vector<StoreOrder> open;
    for (const auto& o : orders_)
        if (o.state == "purchased") open.push_back(o);
    return open;
}

// Does not look at ready_ms: a deferred order whose time has come is NotPaid until OpenOrders has
// moved it on. A repeated confirmation changes nothing and keeps the first confirmed_ms.
StoreOrderBook::ConfirmResult StoreOrderBook::Confirm(const std::string& tx, std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    for (auto& o : orders_) {
        if (o.tx != tx) continue;
        if (o.state == "confirmed") return ConfirmResult::AlreadyConfirmed;
        if (o.state != "purchased") return ConfirmResult::NotPaid;
        const StoreOrder before = o;
        o.state = "confirmed";
        o.confirmed_ms = now_ms;
        std::string why;
        if (!SaveLocked(&why)) {
            o = before;
            std::cerr << "wobble-service: confirmation not saved: " << why << "\n";
            return ConfirmResult::NotSaved;
        }
        return ConfirmResult::Confirmed;
    }
    return ConfirmResult::Unknown;
}

std::vector<StoreOrder> StoreOrderBook::All() const {
    std::lock_guard lock(mutex_);
    return orders_;
}

}  // namespace wobble::service
