#pragma once
// What keeps one slow, idle or bursting client from costing the others an answer.
#include <chrono>
#include <cstddef>
#include <string>

namespace httplib {
class Server;
}

namespace wobble::service {

struct ServerLimits {
    // Longest wait for the next bytes of a request, and for room to write the answer.
    std::chrono::milliseconds read_timeout{3000};
    std::chrono::milliseconds write_timeout{3000};
    // A whole request must have arrived by then, however steadily it trickles in (plain HTTP).
    std::chrono::milliseconds request_deadline{5000};
    // A kept-alive connection closes after this many requests, or when idle this long.
    std::size_t keep_alive_max_count = 20;
    std::chrono::milliseconds keep_alive_timeout{3000};
    // Connections the kernel queues before the service accepts them.
    int listen_backlog = 512;
    // Each open connection gets a thread of its own, up to this many; beyond it connections wait.
    std::size_t max_connection_threads = 256;
    // Largest request body; the service's routes take none.
    std::size_t payload_max_length = 16 * 1024;
};

// Timeouts, keep-alive bounds, TCP_NODELAY, the body limit and the connection threads on any httplib server.
void ApplyLimits(httplib::Server& server, const ServerLimits& limits);

// Binds host:port (port 0 picks a free one) and listens with the given backlog: the port, or -1.
int BindWithBacklog(httplib::Server& server, const std::string& host, int port, int backlog);

}  // namespace wobble::service
