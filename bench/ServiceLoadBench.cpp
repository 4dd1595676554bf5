// wobble-service under load: the real binary on a free loopback port, normal clients asking for the time
// (one request per connection, as the game does) while 0 or 50 slow clients each trickle a never-ending
// request at a byte a second, reconnecting whenever the service drops them. Reports the normal requests'
// latency (p50, p95, max) and how many failed within 3 s; the run without slow clients is the reference.
// BM_ServiceKeepAliveRequest times requests that follow the first on one kept-alive connection.
// Allocations are not counted here: they happen in the service's own process.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kClientTimeout = std::chrono::seconds(3);
constexpr auto kNormalPace = std::chrono::milliseconds(25);
constexpr const char* kRequestPath = "/server/timestamp.php?dummy=7";

// The service binary, started once for the whole run and stopped with SIGTERM at exit.
class ServiceProcess {
public:
    static ServiceProcess& Get() {
        static ServiceProcess process;
        return process;
    }
    int Port() const { return port_; }
    ~ServiceProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    ServiceProcess() {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // One log line per request would cost the service more than the requests.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(WOBBLE_SERVICE_BINARY), const_cast<char*>("--port"),
                        const_cast<char*>("0"), nullptr};
        if (posix_spawn(&pid_, WOBBLE_SERVICE_BINARY, &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // The first line names the URL: "wobble-service listening on http://127.0.0.1:PORT".
        std::string line;
        char c;
        while (line.size() < 200 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        const auto colon = line.rfind(':');
        if (colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
    }
    pid_t pid_ = -1;
    int port_ = 0;
};

int Connect(int port, bool nonblocking = false) {
    const int fd = socket(AF_INET, SOCK_STREAM | (nonblocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// Waits for fd to become readable until deadline; false on timeout.
bool WaitReadable(int fd, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

bool SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string Request(bool keep_alive) {
    return std::string("GET ") + kRequestPath +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: " + (keep_alive ? "keep-alive" : "close") +
           "\r\n\r\n";
}

// Reads one response (head plus Content-Length bytes of body) from fd; false on error or timeout.
bool ReadResponse(int fd, Clock::time_point deadline) {
    std::string data;
    char buffer[4096];
    for (;;) {
        const auto head_end = data.find("\r\n\r\n");
        if (head_end != std::string::npos) {
            const auto length_at = data.find("Content-Length: ");
            const std::size_t length =
                length_at == std::string::npos ? 0 : std::stoul(data.substr(length_at + 16));
            if (data.size() >= head_end + 4 + length) return data.compare(0, 12, "HTTP/1.1 200") == 0;
        }
        if (!WaitReadable(fd, deadline)) return false;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

// One request on a fresh connection; its latency, or a negative value when it failed or timed out.
double NormalRequestMs(int port) {
    const auto start = Clock::now();
    const int fd = Connect(port);
    if (fd < 0) return -1;
    const bool ok = SendAll(fd, Request(false)) && ReadResponse(fd, start + kClientTimeout);
    close(fd);
    if (!ok) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Clients that each send a byte a second of a request that never ends, reconnecting when dropped.
class SlowClients {
public:
    SlowClients(int port, int count) : port_(port), fds_(static_cast<std::size_t>(count), -1) {
        if (count > 0) thread_ = std::thread([this] { Run(); });
    }
    ~SlowClients() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }
    long Drops() const { return drops_; }

private:
    void Run() {
        const std::string head =
            std::string("GET ") + kRequestPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        std::vector<Clock::time_point> due(fds_.size(), Clock::now());
        std::vector<std::size_t> sent(fds_.size(), 0);
        // The request's head a byte at a time, then a header value that never ends.
        auto next_byte = [&](std::size_t i) {
            return std::string(1, sent[i] < head.size() ? head[sent[i]] : 'a');
        };
        // Spread over the second so the service sees a steady trickle, not one burst a second.
        for (std::size_t i = 0; i < due.size(); ++i)
            due[i] += std::chrono::milliseconds(1000 * i / due.size());
        while (!stop_) {
            const auto now = Clock::now();
            for (std::size_t i = 0; i < fds_.size(); ++i) {
                if (now < due[i]) continue;
                due[i] += std::chrono::seconds(1);
                if (fds_[i] >= 0) {
                    char scratch[256];
                    const ssize_t got = recv(fds_[i], scratch, sizeof scratch, MSG_DONTWAIT);
                    if (got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ||
                        !SendAll(fds_[i], next_byte(i))) {
                        close(fds_[i]);  // answered or dropped by the service: come back
                        fds_[i] = -1;
                        ++drops_;
                    } else {
                        ++sent[i];
                    }
                }
                if (fds_[i] < 0) {
                    sent[i] = 0;
                    fds_[i] = Connect(port_);
                    if (fds_[i] >= 0 && SendAll(fds_[i], next_byte(i))) {
                        sent[i] = 1;
                    } else if (fds_[i] >= 0) {
                        close(fds_[i]);
                        fds_[i] = -1;
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int port_;
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::atomic<long> drops_{0};
    std::thread thread_;
};

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

struct Shared {
    std::mutex mutex;
    std::vector<double> latencies_ms;
    long failures = 0;
    std::unique_ptr<SlowClients> slow;
};

// Four normal clients in parallel, each asking every 25 ms for 7.5 s: long enough for the service to drop
// every slow client at its request deadline and see it come back. The time column is that pace; the
// counters are the figures.
void BM_ServiceNormalClients(benchmark::State& state) {
    static Shared shared;
    const int port = ServiceProcess::Get().Port();
    if (port <= 0) {
        state.SkipWithError("wobble-service did not start");
        return;
    }
    if (state.thread_index() == 0) {
        shared.latencies_ms.clear();
        shared.failures = 0;
        shared.slow = std::make_unique<SlowClients>(port, static_cast<int>(state.range(0)));
        // Every slow client connected and accepted before the first measured request.
        if (state.range(0) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    std::vector<double> mine;
    long failed = 0;
    auto next = Clock::now();
    for (auto _ : state) {
        std::this_thread::sleep_until(next);
        next += kNormalPace;
        const double ms = NormalRequestMs(port);
        if (ms < 0)
            ++failed;
        else
            mine.push_back(ms);
    }
    {
        std::lock_guard lock(shared.mutex);
        shared.latencies_ms.insert(shared.latencies_ms.end(), mine.begin(), mine.end());
        shared.failures += failed;
    }
    if (state.thread_index() == 0) {
        // The other threads have left the loop; wait for their results too.
        for (;;) {
            {
                std::lock_guard lock(shared.mutex);
                if (static_cast<long>(shared.latencies_ms.size()) + shared.failures >=
                    static_cast<long>(state.iterations()) * state.threads())
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard lock(shared.mutex);
        state.counters["p50_ms"] = Percentile(shared.latencies_ms, 0.50);
        state.counters["p95_ms"] = Percentile(shared.latencies_ms, 0.95);
        state.counters["max_ms"] = Percentile(shared.latencies_ms, 1.0);
        state.counters["failed"] = static_cast<double>(shared.failures);
        state.counters["slow_drops"] = static_cast<double>(shared.slow->Drops());
        shared.slow.reset();
    }
}
BENCHMARK(BM_ServiceNormalClients)
    ->ArgName("slow_clients")
    ->Arg(0)
    ->Arg(50)
    ->Threads(4)
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Requests after the first on one kept-alive connection (a new connection when the service closes it).
void BM_ServiceKeepAliveRequest(benchmark::State& state) {
    const int port = ServiceProcess::Get().Port();
    if (port <= 0) {
        state.SkipWithError("wobble-service did not start");
        return;
    }
    int fd = -1;
    long reconnects = 0;
    auto reopen = [&] {
        if (fd >= 0) close(fd);
        fd = Connect(port);
        ++reconnects;
        return fd >= 0 && SendAll(fd, Request(true)) && ReadResponse(fd, Clock::now() + kClientTimeout);
    };
    if (!reopen()) {
        state.SkipWithError("no first response");
        return;
    }
    std::vector<double> latencies_ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (SendAll(fd, Request(true)) && ReadResponse(fd, start + kClientTimeout)) {
            latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            continue;
        }
        state.PauseTiming();  // closed by the service: its keep-alive limit, not a slow answer
        if (!reopen()) state.SkipWithError("no response after reconnecting");
        state.ResumeTiming();
    }
    if (fd >= 0) close(fd);
    state.counters["p50_ms"] = Percentile(latencies_ms, 0.50);
    state.counters["max_ms"] = Percentile(latencies_ms, 1.0);
    state.counters["reconnects"] = static_cast<double>(reconnects - 1);
}
BENCHMARK(BM_ServiceKeepAliveRequest)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
