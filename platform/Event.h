#pragma once
// Multicast events with connections that stay valid to use after either side is gone.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace wobble {

namespace detail {
struct SlotState {
    bool connected = true;
};
}  // namespace detail

// A handle to one subscription. Disconnecting twice, or after the event died, is harmless.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotState> state) : state_(std::move(state)) {}
    void Disconnect() {
        if (auto s = state_.lock()) s->connected = false;
        state_.reset();
    }
    bool Connected() const {
        auto s = state_.lock();
        return s && s->connected;
    }

private:
    std::weak_ptr<detail::SlotState> state_;
};

// Disconnects when it goes out of scope; what screens hold while they are visible.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : c_(std::move(c)) {}  // NOLINT: implicit by design
    ScopedConnection(ScopedConnection&& o) noexcept : c_(std::move(o.c_)) { o.c_ = Connection(); }
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            c_.Disconnect();
            c_ = std::move(o.c_);
            o.c_ = Connection();
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { c_.Disconnect(); }
    void Disconnect() { c_.Disconnect(); }
    bool Connected() const { return c_.Connected(); }

private:
    Connection c_;
};

// Handlers run in subscription order. A handler added during Invoke waits for the next Invoke;
// one removed during Invoke is not called afterwards. Invoke allocates nothing.
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Connection Add(Handler handler) {
        Compact();
        auto slot = std::make_shared<Slot>();
        slot->handler = std::move(handler);
        slots_.push_back(slot);
        return Connection(std::shared_ptr<detail::SlotState>(slot, &slot->state));
    }

    void Invoke(Args... args) {
        ++depth_;
        const std::size_t count = slots_.size();
        for (std::size_t i = 0; i < count && i < slots_.size(); ++i) {
            std::shared_ptr<Slot> slot = slots_[i];  // keeps the handler alive while it runs
            if (slot->state.connected) slot->handler(args...);
        }
        --depth_;
        Compact();
    }

    void Clear() {
        for (auto& s : slots_) s->state.connected = false;
        Compact();
    }

    std::size_t Count() const {
        std::size_t n = 0;
        for (auto& s : slots_) n += s->state.connected ? 1 : 0;
        return n;
    }

private:
    struct Slot {
        detail::SlotState state;
        Handler handler;
    };

    void Compact() {
        if (depth_ > 0) return;
        std::erase_if(slots_, [](const std::shared_ptr<Slot>& s) { return !s->state.connected; });
    }

    std::vector<std::shared_ptr<Slot>> slots_;
    int depth_ = 0;
};

}  // namespace wobble
