/*
 * Talks to ServiceServer over raw sockets instead of an HTTP client, so the tests decide when each
 * byte leaves and can see when the service hangs up. Connection does the sending, cuts whole
 * responses out of the stream and watches for the close. One test holds many unfinished requests
 * open beside a normal one; the other follows a kept connection to its request limit and an idle
 * one to its timeout. Both measure real time against limits set shorter for the test.
 */
#include "service/ServiceServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RunningService.h"

namespace wobble::service {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The blank line that ends a request head is left out on purpose: sent alone, this is a request
// that never finishes, and adding "\r\n" completes it.
constexpr const char* kRequestHead = "GET /server/timestamp.php?dummy=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n";

// A raw client connection to 127.0.0.1, closed when destroyed.
class Connection {
public:
    explicit Connection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // After a failed connect fd_ is -1, so Send returns false and poll ignores the descriptor.
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Connection() {
        if (fd_ >= 0) close(fd_);
    }
    bool Open() const { return fd_ >= 0; }
    // MSG_NOSIGNAL turns a write to a closed connection into a false result; without it, SIGPIPE
    // would end the whole test program. A partial write counts as failure too.
    bool Send(const std::string& data) const {
        return fd_ >= 0 &&
               send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }
    // One whole response (head and Content-Length body), or "" when none came within the wait.
    std::string ReadResponse(milliseconds wait) {
        // The deadline is fixed once for all reads. Bytes past the end of a response stay in
        // buffer_ for the next call.
        const auto until = Clock::now() + wait;
        for (;;) {
            const auto head_end = buffer_.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                const auto at = buffer_.find("Content-Length: ");
                // 16 is the length of "Content-Length: ". If the header is absent, find gives
                // npos, which is not below head_end, so the body counts as empty; a match inside
                // the body is passed over in the same way. With head_end at 100 and a length of
                // 20, the response is complete at 124 bytes.
                const std::size_t body = at < head_end ? std::stoul(buffer_.substr(at + 16)) : 0;
                if (buffer_.size() >= head_end + 4 + body) {
                    std::string response = buffer_.substr(0, head_end + 4 + body);
                    buffer_.erase(0, response.size());
                    return response;
                }
            }
            if (!Readable(until)) return "";
            char chunk[4096];
            const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return "";
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Whether the service closed the connection within the wait (anything it sent first is skipped).
    bool ClosedWithin(milliseconds wait) const {
        const auto until = Clock::now() + wait;
        while (Readable(until)) {
            char chunk[256];
            const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            // Zero is an orderly close and a negative result an error such as a reset, which a
            // service can cause by closing with unread bytes; both count as closed.
            if (n <= 0) return true;
        }
        return false;
    }

private:
    // Waits for the time left until the deadline, and gives false once it has passed. poll also
    // wakes on a hang-up, so the recv that follows is what reports the close.
    bool Readable(Clock::time_point until) const {
        const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        return left > 0 && poll(&p, 1, static_cast<int>(left)) > 0;
    }
    int fd_;
    std::string buffer_;
};

// More slow connections than httplib's fixed pool has threads on machines of up to 32 cores.
constexpr int kSlowClients = 40;

TEST(ServiceServer, SlowClientsHoldNoWorkerAndAreDroppedAtTheRequestDeadline) {
    ServerLimits limits;
    limits.request_deadline = milliseconds(1000);
    auto server = std::make_unique<ServiceServer>(limits);
    std::atomic<int> missed{0};
    // Set before the server is handed over and started. It runs on the service's side, hence the
    // atomic counter, which is declared before the service and so outlives it.
    server->on_deadline_missed = [&](const std::string& remote) {
        EXPECT_EQ(remote, "127.0.0.1");
        ++missed;
    };
    test::RunningService service(std::move(server), {});

    // Each slow client keeps sending a byte every 100 ms (well inside the read timeout), never finishing.
    std::vector<std::unique_ptr<Connection>> slow;
    for (int i = 0; i < kSlowClients; ++i) {
        slow.push_back(std::make_unique<Connection>(service.Port()));
        ASSERT_TRUE(slow.back()->Send(kRequestHead));
    }
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        while (trickling) {
            for (auto& c : slow) c->Send("X");
            std::this_thread::sleep_for(milliseconds(100));
        }
    });
    std::this_thread::sleep_for(milliseconds(200));  // all of them accepted and reading

    Connection normal(service.Port());
    ASSERT_TRUE(normal.Send(std::string(kRequestHead) + "Connection: close\r\n\r\n"));
    // The 200 ms pause and this 800 ms wait add up to the 1000 ms deadline, so an answer that had
    // to wait for the slow clients to be dropped would come too late.
    const std::string answer = normal.ReadResponse(milliseconds(800));
    EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 200"), 0) << "a normal client waited behind the slow ones";

    int closed = 0;
    // The trickle goes on while this waits, so the connections are closed for missing the deadline
    // and not for falling silent.
    for (auto& c : slow) closed += c->ClosedWithin(milliseconds(2500));
    trickling = false;
    trickle.join();
    EXPECT_EQ(closed, kSlowClients);
    // An exact match: each slow client is reported once and the normal one not at all.
    EXPECT_EQ(missed, kSlowClients);
}

TEST(ServiceServer, KeepAliveAnswersPromptlyAndEndsByCountAndIdleTime) {
    ServerLimits limits;
    limits.keep_alive_max_count = 8;
    limits.keep_alive_timeout = milliseconds(300);
    test::RunningService service(std::make_unique<ServiceServer>(limits), {});
    const std::string request = std::string(kRequestHead) + "\r\n";

    Connection kept(service.Port());
    std::vector<std::string> answers;
    std::vector<double> later_ms;
    for (std::size_t i = 0; i < limits.keep_alive_max_count; ++i) {
        const auto start = Clock::now();
        ASSERT_TRUE(kept.Send(request));
        answers.push_back(kept.ReadResponse(milliseconds(2000)));
        ASSERT_FALSE(answers.back().empty()) << "request " << i + 1;
        // The first answer may include the time to accept the connection, so only the later seven
        // are timed.
        if (i > 0)
            later_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // Without TCP_NODELAY most answers after the first wait for the client's delayed ACK: 40 ms.
    std::sort(later_ms.begin(), later_ms.end());
    // The middle of seven timings, so up to three slow ones on a busy machine do not fail the
    // test.
    EXPECT_LT(later_ms[later_ms.size() / 2], 20) << "requests after the first were held back";
    // The seventh answer must still leave the connection open; only the eighth, the last one
    // allowed, announces the close.
    EXPECT_EQ(answers[answers.size() - 2].find("Connection: close"), std::string::npos);
    EXPECT_NE(answers.back().find("Connection: close"), std::string::npos);
    EXPECT_TRUE(kept.ClosedWithin(milliseconds(500))) << "still open after its last allowed request";

    Connection idle(service.Port());
    ASSERT_TRUE(idle.Send(request));
    ASSERT_FALSE(idle.ReadResponse(milliseconds(2000)).empty());
    const auto idle_from = Clock::now();
    EXPECT_TRUE(idle.ClosedWithin(milliseconds(2000)));
    // Slightly under the 300 ms limit, because the service can start counting before the client
    // has read the answer and taken its own time.
    EXPECT_GE(Clock::now() - idle_from, milliseconds(250));
}

}  // namespace
}  // namespace wobble::service
