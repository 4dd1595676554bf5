/*
 * Names the ad formats and gives the answers of a device without a network. Requests that report
 * back go through Later, which queues the callback on a frame loop, so it does not run inside the
 * caller's own call.
 */
#include "platform/AdNetwork.h"

#include "platform/FrameLoop.h"
#include "platform/Services.h"

namespace wobble {

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::AppOpen:
            return "opening";
    }
    return "unknown";
}

void OfflineAdNetwork::Initialize(std::function<void()> done) {
    // Completion is reported even offline, so a caller that waits for it can go on.
    Later(std::move(done));
}

void OfflineAdNetwork::Load(AdFormat, const std::string&,
                            std::function<void(AdId, const std::string&)> done) {
    Later([done = std::move(done)] {
        if (done) done(0, "offline");
    });
}

void OfflineAdNetwork::RequestConsentInfoUpdate(bool, std::function<void(const std::string&)> done) {
    Later([done = std::move(done)] {
        if (done) done("offline");
    });
}

void OfflineAdNetwork::LoadAndShowConsentFormIfRequired(std::function<void(const std::string&)> done) {
    Later([done = std::move(done)] {
        if (done) done("offline");
    });
}

void OfflineAdNetwork::Later(std::function<void()> fn) {
    // Only Initialize can hand over an empty fn; the other callers wrap theirs and test it inside.
    if (fn) (loop_ ? *loop_ : Services::Loop()).Delay(0, std::move(fn));
}

}  // namespace wobble
