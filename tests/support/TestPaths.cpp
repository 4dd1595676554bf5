/*
 * Makes throwaway folders and reads whole files back for tests.
 */
#include "tests/support/TestPaths.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wobble::test {

std::string MakeTempDir(const std::string& label) {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path() /
                ("wobble-" + label + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // The system reuses process ids, so a folder of the same name may remain from an earlier run;
    // its old files must go.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    return base.string();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace wobble::test
