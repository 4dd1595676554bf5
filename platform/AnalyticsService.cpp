/*
 * Appends analytics events as JSON lines to a local file. The dependency check opens the file; if
 * it was skipped or failed, the next event tries again.
 */
#include "platform/AnalyticsService.h"

#include <nlohmann/json.hpp>

#include "platform/DeviceClock.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"

namespace wobble {

JsonlAnalyticsService::JsonlAnalyticsService(std::string path, FrameLoop& loop, const DeviceClock& clock)
    : path_(std::move(path)), loop_(loop), clock_(clock) {}

JsonlAnalyticsService::~JsonlAnalyticsService() {
    if (file_) std::fclose(file_);
}

void JsonlAnalyticsService::CheckAndFixDependencies(std::function<void(bool ok)> done) {
    // Opening the file is the whole preparation; the answer still comes on a later frame, like a real SDK's.
    if (!file_) file_ = std::fopen(path_.c_str(), "a");
    const bool ok = file_ != nullptr;
    if (!ok) Log::Error("analytics", "cannot open " + path_ + "; events will be dropped");
    loop_.Delay(0, [done = std::move(done), ok] {
        if (done) done(ok);
    });
}

void JsonlAnalyticsService::LogEvent(const std::string& name) {
    nlohmann::json j = {{"name", name}, {"time", clock_.UtcNowMs()}};
    Append(j.dump());
}

void JsonlAnalyticsService::LogEvent(const std::string& name, const std::string& parameter,
                                     const std::string& value) {
    // The doubled braces build a nested object keyed by the parameter's name: "level" and "3" give
    // "param":{"level":"3"}.
    nlohmann::json j = {{"name", name}, {"param", {{parameter, value}}}, {"time", clock_.UtcNowMs()}};
    Append(j.dump());
}

void JsonlAnalyticsService::Append(const std::string& line) {
    if (!file_) file_ = std::fopen(path_.c_str(), "a");
    // This event is dropped, but the next one tries to open the file again.
    if (!file_) return;
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    // Flushed after each line, so a later crash of the game does not lose events already logged.
    std::fflush(file_);
}

}  // namespace wobble
