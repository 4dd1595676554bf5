#include "service/ServiceServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace wobble::service {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Waits are cut into slices so a stopping service is noticed within one.
constexpr milliseconds kStopCheck{50};

void AddressOf(int (*name_of)(int, sockaddr*, socklen_t*), socket_t sock, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = -1;
    if (name_of(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

// One connection's socket as httplib reads and writes it: reads buffered and bounded by the request's
// deadline as well as the read timeout, writes bounded by the write timeout.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, const ServerLimits& limits, const std::atomic<socket_t>& listening)
        : sock_(sock), limits_(limits), listening_(listening) {}

    // Waits up to the keep-alive timeout for the next request to start; false when none came, the
    // client closed, or the service stops. Starts that request's deadline.
    bool WaitForRequest() {
        if (Buffered() == 0 && !Wait(POLLIN, Clock::now() + limits_.keep_alive_timeout)) return false;
        deadline_ = Clock::now() + limits_.request_deadline;
        return true;
    }
    // Whether a read of the current request ran out of time at its deadline.
    bool MissedDeadline() const { return missed_deadline_; }

    bool is_readable() const override { return Buffered() > 0 || WaitToRead(); }
    bool is_writable() const override { return Wait(POLLOUT, Clock::now() + limits_.write_timeout); }

    ssize_t read(char* ptr, size_t size) override {
        if (Buffered() == 0) {
            if (!WaitToRead()) return -1;
            const ssize_t n = recv(sock_, buffer_.data(), buffer_.size(), 0);
            if (n <= 0) return n;
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        const std::size_t n = std::min(size, Buffered());
        std::memcpy(ptr, buffer_.data() + begin_, n);
        begin_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        return send(sock_, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        AddressOf(getpeername, sock_, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        AddressOf(getsockname, sock_, ip, port);
    }
    socket_t socket() const override { return sock_; }

private:
    std::size_t Buffered() const { return end_ - begin_; }
    bool WaitToRead() const {
        if (Wait(POLLIN, std::min(deadline_, Clock::now() + limits_.read_timeout))) return true;
        if (Clock::now() >= deadline_) missed_deadline_ = true;
        return false;
    }

    // Polls for events until `until`; false on timeout, error, hang-up without data, or a stopping service.
    bool Wait(short events, Clock::time_point until) const {
        for (;;) {
            if (listening_ == INVALID_SOCKET) return false;
            const auto now = Clock::now();
            if (now >= until) return false;
            const auto left = std::chrono::ceil<milliseconds>(until - now);
            pollfd p{sock_, events, 0};
            const int r = poll(&p, 1, static_cast<int>(std::min(left, kStopCheck).count()));
            if (r > 0) return (p.revents & events) != 0;
            if (r < 0 && errno != EINTR) return false;
        }
    }

    socket_t sock_;
    const ServerLimits& limits_;
    const std::atomic<socket_t>& listening_;
    Clock::time_point deadline_ = Clock::now();
    mutable bool missed_deadline_ = false;
    std::array<char, 4096> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace

ServiceServer::ServiceServer(const ServerLimits& limits) : limits_(limits) {
    limits_.keep_alive_max_count = std::max<std::size_t>(1, limits_.keep_alive_max_count);
    ApplyLimits(*this, limits_);
}

bool ServiceServer::process_and_close_socket(socket_t sock) {
    const int one = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    DeadlineStream stream(sock, limits_, svr_sock_);
    bool ok = false;
    for (std::size_t served = 0; served < limits_.keep_alive_max_count; ++served) {
        if (!stream.WaitForRequest()) break;
        bool closed = false;
        // The last request the connection may carry is answered with "Connection: close".
        ok = process_request(stream, served + 1 == limits_.keep_alive_max_count, closed, nullptr);
        // httplib may still have answered 400 to the cut-off request; the connection ends either way.
        if (stream.MissedDeadline()) {
            std::string ip;
            int port = -1;
            stream.get_remote_ip_and_port(ip, port);
            if (on_deadline_missed) on_deadline_missed(ip);
            ok = false;
        }
        if (!ok || closed) break;
    }
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return ok;
}

}  // namespace wobble::service
