/*
 * Stands in for a system share sheet on the desktop. A share takes its answer from the scenario,
 * copies the link, records the call and then reports the result through the frame loop after a
 * short delay.
 */
#include "platform/ShareSheet.h"

#include <SDL.h>

#include "platform/DeviceClock.h"
#include "platform/FrameLoop.h"
#include "platform/JsonLinesFile.h"
#include "platform/Log.h"
#include "platform/SimScenario.h"

#ifndef WOBBLE_SHARE_URL
// Used only when the build does not define the macro itself.
#define WOBBLE_SHARE_URL "https://wobbleroo.example/"
#endif

namespace wobble {

const char* DefaultShareUrl() {
    return WOBBLE_SHARE_URL;
}

DesktopShareSheet::DesktopShareSheet(std::string share_path, FrameLoop& loop, const DeviceClock& clock,
                                     SimScenario& sim, Copier copy_text, std::string default_answer)
    : record_(std::move(share_path)),
      loop_(loop),
      clock_(clock),
      sim_(sim),
      copy_(std::move(copy_text)),
      default_answer_(std::move(default_answer)) {}

DesktopShareSheet::~DesktopShareSheet() = default;

void DesktopShareSheet::ShareUrl(const std::string& url, std::function<void(bool shared)> done) {
    std::string answer = sim_.Next(kQueue, default_answer_);
    // Anything but the two known words counts as cancelled, so a misspelt scenario cannot pass for
    // a successful share.
    if (answer != kShared && answer != kCancelled) {
        Log::Warn("share",
                  "scenario answer " + QuotedForLog(answer) + " is neither shared nor cancelled; cancelled");
        answer = kCancelled;
    }
    // The link is copied whatever the answer is, and an empty copier counts as not copied.
    const bool copied = copy_ && copy_(url);
    Log::Info("share", "sheet for " + QuotedForLog(url) + (copied ? " (copied)" : "") + ": " + answer);
    if (!record_.Append({{"url", url}, {"answer", answer}, {"copied", copied}, {"time", clock_.UtcNowMs()}}))
        Log::Error("share", "cannot open " + record_.Path() + "; the call is not recorded");
    const bool shared = answer == kShared;
    // The task captures no this, so the answer still arrives if the sheet is destroyed first.
    loop_.Delay(kAnswerDelay_sec, [done = std::move(done), shared] {
        if (done) done(shared);
    });
}

bool CopyToClipboardWithSdl(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    Log::Warn("share", std::string("SDL_SetClipboardText failed: ") + SDL_GetError());
    return false;
}

}  // namespace wobble
