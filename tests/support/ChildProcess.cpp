/*
 * Spawns a child whose stdout feeds a pipe, then reads that pipe line by line and collects the
 * exit status under time limits. The constructor sets the pid and the read end together or leaves
 * both at -1, which the other methods test before using them. Once Wait has reaped the child the
 * pid returns to -1, so neither Kill nor the destructor can signal a process that later gets the
 * same number.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace wobble::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end; while it stays open, read would never report end of file
    // after the child exits.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return;
    }
    pid_ = pid;
    out_fd_ = fds[0];
    // Non-blocking, so a read cannot hold WaitForLine past its deadline.
    fcntl(out_fd_, F_SETFL, fcntl(out_fd_, F_GETFL) | O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
}

std::string ChildProcess::WaitForLine(const std::string& prefix, double max_wall_sec) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_wall_sec);
    while (std::chrono::steady_clock::now() < deadline && out_fd_ >= 0) {
        for (std::size_t nl; (nl = buffered_.find('\n')) != std::string::npos;) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            // Lines without the prefix are discarded, while text after a match stays buffered for
            // the next call.
            if (line.rfind(prefix, 0) == 0) return line;
        }
        pollfd p{out_fd_, POLLIN, 0};
        // Waits in slices of 20 ms so that the deadline is checked again even when the child stays
        // silent.
        if (poll(&p, 1, 20) > 0) {
            char buf[4096];
            const ssize_t n = read(out_fd_, buf, sizeof buf);
            if (n == 0) return "";
            if (n > 0) buffered_.append(buf, static_cast<std::size_t>(n));
        }
    }
    return "";
}

int ChildProcess::Wait(double max_wall_sec) {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_wall_sec);
    int status = 0;
    while (true) {
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (std::chrono::steady_clock::now() > deadline) {
            Kill(SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

void ChildProcess::Kill(int signal_number) {
    // The guard matters: kill with pid -1 would signal every process this user may signal.
    if (pid_ > 0) ::kill(pid_, signal_number);
}

void ReportToParent(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) std::_Exit(1);
}

}  // namespace wobble::test
