/*
 * Formats each message as one entry and sends it to an optional file and to stderr. Open and Close
 * manage the single file handle all callers share, and Write works with or without it.
 */
#include "platform/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace wobble::Log {

namespace {
std::FILE* g_file = nullptr;
bool g_quiet = false;

const char* Name(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warn:
            return "warn";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}
}  // namespace

void Open(const std::string& path) {
    // Closing first releases an earlier file, and leaves g_file null when the path is empty.
    Close();
    if (path.empty()) return;
    g_file = std::fopen(path.c_str(), "a");
    if (!g_file) std::fprintf(stderr, "[warn] log: cannot open %s; logging to stderr only\n", path.c_str());
}

void Close() {
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
}

void SetQuiet(bool quiet) {
    g_quiet = quiet;
}

void Write(LogLevel level, std::string_view area, std::string_view message) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    if (g_file) {
        // The views need not end in a zero byte, so each is printed with an explicit length.
        std::fprintf(g_file, "%s [%s] %.*s: %.*s\n", stamp, Name(level), static_cast<int>(area.size()),
                     area.data(), static_cast<int>(message.size()), message.data());
        std::fflush(g_file);
    }
    // Quiet mode holds back only stderr, and errors still get through; the file receives every
    // level.
    if (!g_quiet || level == LogLevel::Error) {
        std::fprintf(stderr, "[%s] %.*s: %.*s\n", Name(level), static_cast<int>(area.size()), area.data(),
                     static_cast<int>(message.size()), message.data());
    }
}

}  // namespace wobble::Log
