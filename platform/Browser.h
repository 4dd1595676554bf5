#pragma once
// The system browser: outbound links (support, social page, video channel, store pages). Only https,
// the store's own link schemes and plain http to this machine are opened; anything else is refused and
// logged. The answer comes on a later frame, never inside the call.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/JsonLinesFile.h"

namespace wobble {

class DeviceClock;
class FrameLoop;

class Browser {
public:
    virtual ~Browser() = default;
    // done(opened) runs on a later frame; opened is false for a refused link or one nothing could show.
    virtual void OpenUrl(const std::string& url, std::function<void(bool opened)> done = {}) = 0;
};

// The store-page prefixes a build accepts besides https (market://details?id=, itms-apps://...).
const std::vector<std::string>& StoreLinkPrefixes();

// Whether the browser may open url; why says what is wrong when not.
bool IsAllowedBrowserUrl(std::string_view url, std::string* why = nullptr);

// Desktop browser: checks the link, opens it with opener (nullptr: headless, nothing is opened),
// records each call in a JSON-lines file ({"url", "allowed", "opened", "time"}) and in the log.
class DesktopBrowser : public Browser {
public:
    using Opener = std::function<bool(const std::string& url)>;
    DesktopBrowser(std::string urls_path, FrameLoop& loop, const DeviceClock& clock, Opener opener);
    ~DesktopBrowser() override;
    void OpenUrl(const std::string& url, std::function<void(bool opened)> done = {}) override;

private:
    JsonLinesFile record_;
    FrameLoop& loop_;
    const DeviceClock& clock_;
    Opener opener_;
};

// Opens a link in the desktop's browser through SDL; false (logged by the caller) when SDL cannot.
bool OpenUrlWithSdl(const std::string& url);

}  // namespace wobble
