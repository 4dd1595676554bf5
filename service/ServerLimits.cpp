#include "service/ServerLimits.h"

#include <httplib.h>
#include <sys/socket.h>

#include "service/ConnectionThreads.h"

namespace wobble::service {

namespace {

// httplib listens with a backlog of 5 and keeps the listening socket to itself; a derived class may
// name that protected member, and the pointer to it then reads it on any server.
struct ListeningSocket : httplib::Server {
    static socket_t Of(const httplib::Server& server) { return server.*(&ListeningSocket::svr_sock_); }
};

// httplib counts keep-alive time in whole seconds.
time_t WholeSeconds(std::chrono::milliseconds ms) {
    return static_cast<time_t>(std::max<long long>(1, (ms.count() + 999) / 1000));
}

void SetTimeout(std::chrono::milliseconds ms, const std::function<void(time_t, time_t)>& set) {
    set(static_cast<time_t>(ms.count() / 1000), static_cast<time_t>(ms.count() % 1000 * 1000));
}

}  // namespace

void ApplyLimits(httplib::Server& server, const ServerLimits& limits) {
    SetTimeout(limits.read_timeout, [&](time_t s, time_t us) { server.set_read_timeout(s, us); });
    SetTimeout(limits.write_timeout, [&](time_t s, time_t us) { server.set_write_timeout(s, us); });
    server.set_keep_alive_max_count(std::max<std::size_t>(1, limits.keep_alive_max_count));
    server.set_keep_alive_timeout(WholeSeconds(limits.keep_alive_timeout));
    // Set on the listening socket; accepted sockets inherit it, so an answer written in two parts is not
    // held back until the client acknowledges the first (40 ms on a kept-alive connection).
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(limits.payload_max_length);
    const std::size_t max_threads = std::max<std::size_t>(1, limits.max_connection_threads);
    server.new_task_queue = [max_threads] { return new ConnectionThreads(max_threads); };
}

int BindWithBacklog(httplib::Server& server, const std::string& host, int port, int backlog) {
    if (port == 0) {
        port = server.bind_to_any_port(host);
    } else if (!server.bind_to_port(host, port)) {
        return -1;
    }
    if (port <= 0) return -1;
    // Listening again on a listening socket only changes its backlog (the kernel caps it at somaxconn).
    if (::listen(ListeningSocket::Of(server), backlog) != 0) return -1;
    return port;
}

}  // namespace wobble::service
