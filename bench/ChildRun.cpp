#include "bench/ChildRun.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace wobble::bench {

namespace {
// The high-water mark of a process's resident memory since its exec (0 once it has ended). The
// rusage of wait4 would also count the pages of this process that the fork shared before the exec.
long PeakRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}
}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& marker) {
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return result;
    }
    std::string pending;
    char buf[4096];
    for (;;) {
        // Wakes every 20 ms to sample the child's peak memory.
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 20);
        result.peak_rss_kb = std::max(result.peak_rss_kb, PeakRssKb(pid));
        if (ready == 0) continue;
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        if (result.marker_ms >= 0) continue;
        pending.append(buf, static_cast<std::size_t>(n));
        if (pending.find(marker) != std::string::npos)
            result.marker_ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (pending.size() > 65536) pending.erase(0, pending.size() - marker.size());
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

std::string ProgramDir() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

}  // namespace wobble::bench
