#pragma once
// The platform's analytics service: prepared once, then logs named events.
#include <cstdio>
#include <functional>
#include <string>

namespace wobble {

class DeviceClock;
class FrameLoop;

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // Prepares the service; done(ok) runs later on the frame loop.
    virtual void CheckAndFixDependencies(std::function<void(bool ok)> done) = 0;
    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const std::string& parameter,
                          const std::string& value) = 0;
};

// Desktop analytics: one JSON object a line in a file, {"name":…, "param":{…}, "time":ms}.
class JsonlAnalyticsService : public AnalyticsService {
public:
    JsonlAnalyticsService(std::string path, FrameLoop& loop, const DeviceClock& clock);
    ~JsonlAnalyticsService() override;
    void CheckAndFixDependencies(std::function<void(bool ok)> done) override;
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) override;

private:
    void Append(const std::string& line);

    std::string path_;
    FrameLoop& loop_;
    const DeviceClock& clock_;
    std::FILE* file_ = nullptr;
};

}  // namespace wobble
