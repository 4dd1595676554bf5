#pragma once
// The system share sheet: the player shares a link (the game's web page) with another app. The answer
// comes on a later frame, never inside the call: shared, or not (cancelled, failed, nothing to share with).
#include <functional>
#include <string>

#include "platform/JsonLinesFile.h"

namespace wobble {

class DeviceClock;
class FrameLoop;
class SimScenario;

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // Offers url to the share sheet; done(shared) runs on a later frame, shared only when the player
    // really sent it somewhere.
    virtual void ShareUrl(const std::string& url, std::function<void(bool shared)> done) = 0;
};

// The link the game shares: a build setting (WOBBLE_SHARE_URL), like the service URL.
const char* DefaultShareUrl();

// Desktop share sheet: copies the link with copy_text (nullptr: headless, nothing is copied), records each
// call in a JSON-lines file ({"url", "answer", "copied", "time"}) and answers from the scenario's queue
// "share" ("shared" or "cancelled"; default_answer when the scenario has none) after a short moment, as a
// sheet that the player looks at and taps.
class DesktopShareSheet : public ShareSheet {
public:
    static constexpr const char* kQueue = "share";
    static constexpr const char* kShared = "shared";
    static constexpr const char* kCancelled = "cancelled";
    // How long the stand-in's sheet stays up before it answers.
    static constexpr double kAnswerDelay_sec = 0.3;

    using Copier = std::function<bool(const std::string& text)>;
    DesktopShareSheet(std::string share_path, FrameLoop& loop, const DeviceClock& clock, SimScenario& sim,
                      Copier copy_text, std::string default_answer);
    ~DesktopShareSheet() override;
    void ShareUrl(const std::string& url, std::function<void(bool shared)> done) override;

private:
    JsonLinesFile record_;
    FrameLoop& loop_;
    const DeviceClock& clock_;
    SimScenario& sim_;
    Copier copy_;
    std::string default_answer_;
};

// Puts text on the desktop's clipboard through SDL; false (logged) when SDL cannot.
bool CopyToClipboardWithSdl(const std::string& text);

}  // namespace wobble
