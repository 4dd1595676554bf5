#include "service/ServerLimits.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace wobble::service {
namespace {

// Connections the kernel completes for a listening socket that accepts none yet: up to its backlog.
int CompletedWithoutAccept(int port, int attempts) {
    std::vector<pollfd> pending;
    for (int i = 0; i < attempts; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        pending.push_back({fd, POLLOUT, 0});
    }
    // A SYN beyond the backlog is dropped and retried only after a second: 300 ms tells the two apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    poll(pending.data(), pending.size(), 0);
    int completed = 0;
    for (const pollfd& p : pending) {
        int error = -1;
        socklen_t length = sizeof error;
        getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        completed += (p.revents & POLLOUT) && error == 0;
        close(p.fd);
    }
    return completed;
}

TEST(ServerLimits, ListenBacklogHoldsABurstBeforeItIsAccepted) {
    httplib::Server server;
    const int port = BindWithBacklog(server, "127.0.0.1", 0, 128);
    ASSERT_GT(port, 0);
    // httplib alone would have completed 6 of these (a backlog of 5).
    EXPECT_EQ(CompletedWithoutAccept(port, 120), 120);

    // Accept and stop, which also closes the listening socket.
    std::thread loop([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.stop();
    loop.join();
}

}  // namespace
}  // namespace wobble::service
