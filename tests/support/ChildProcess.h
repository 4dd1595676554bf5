#pragma once
// Starts a program of the build as a child process with its stdout on a pipe.
#include <sys/types.h>

#include <string>
#include <vector>

namespace wobble::test {

class ChildProcess {
public:
    // Starts argv[0] with the arguments; Running() is false when it could not start.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();  // kills a child that is still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Reads stdout until a line starting with prefix arrives; "" when the child ends or time runs out.
    std::string WaitForLine(const std::string& prefix, double max_wall_sec);
    // Waits for the exit; the exit code, or -1 on timeout (then the child is killed), -2 on a signal.
    int Wait(double max_wall_sec);
    void Kill(int signal_number);

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::string buffered_;
};

// The child's side: writes a line to stdout with write(2), so it is in the pipe as soon as it is
// reported, not in a buffer that dies with a killed child. Exits when the pipe is gone.
void ReportToParent(const std::string& line);

}  // namespace wobble::test
