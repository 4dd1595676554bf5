#pragma once
// The command line of wobble-roo.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wobble {

struct ScreenshotRequest {
    long frame = 0;
    std::string path;
};

// The longest frame --fixed-dt allows: long enough to test a frame of several seconds.
constexpr double kMaxFixedDtSec = 10;

struct AppOptions {
    std::string data_dir;  // empty: the per-user folder
    std::string service_url = "http://127.0.0.1:8765";
    bool headless = false;
    long frames = -1;                  // -1: until quit
    double fixed_dt_sec = 0;           // 0: measured wall time (headless defaults to 1/60)
    std::int64_t clock_offset_ms = 0;  // moves the device clock
    bool fast = false;                 // headless: do not wait for real time between frames
    std::string seed_file;
    std::string script_file;
    std::string sim_file;  // how the phone-service stand-ins answer
    // Start as if the player had tapped this notification.
    std::optional<int> tap_notification;
    std::string scene;
    std::vector<ScreenshotRequest> screenshots;
    bool help = false;
};

// Parses argv; nullopt with a message on a bad command line.
std::optional<AppOptions> ParseAppOptions(int argc, char** argv, std::string* error);
std::string AppUsage();

}  // namespace wobble
