#pragma once
// Runs a program of the build as a child process and measures it from the outside.
#include <string>
#include <vector>

namespace wobble::bench {

struct ChildResult {
    bool ok = false;        // started, and exited 0
    double marker_ms = -1;  // from starting the child to the first output line containing the marker
    double wall_ms = 0;     // from starting the child to its exit
    long peak_rss_kb = 0;   // the child's maximum resident set size
};

// Runs argv to its end (stdout and stderr read and dropped), watching for `marker` in its output.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& marker);

// The folder of the running benchmark program (where the build's programs are found relative to it).
std::string ProgramDir();

}  // namespace wobble::bench
