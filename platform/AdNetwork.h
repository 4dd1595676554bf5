#pragma once
// The advertising service with its consent form and tracking prompt. Every answer comes later, on the
// frame loop, like a real SDK's.
#include <functional>

namespace wobble {

class FrameLoop;

class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    // Shows the consent form when one is needed; done runs once it is settled (or not needed).
    virtual void RequestConsent(std::function<void()> done) = 0;
    // The platform's tracking-authorisation prompt (iOS); done runs with any answer.
    virtual void RequestTracking(std::function<void()> done) = 0;
    // Starts the ad SDK; done runs when it reports its initialisation.
    virtual void Initialize(std::function<void()> done) = 0;
    // Whether the opening (app-open) ad is loaded and can be shown now.
    virtual bool IsOpeningAdLoaded() const = 0;
    // Shows the opening ad; closed runs when it is gone (at once when none is loaded).
    virtual void ShowOpeningAd(std::function<void()> closed) = 0;
    virtual void LoadBanner() = 0;
};

// The desktop service behaves like a phone without a network: every step completes on the next frame,
// no ad ever loads. `opening_ad_ready` simulates a network that has one ready.
class OfflineAdNetwork : public AdNetwork {
public:
    // Answers on this loop, or on the installed one when none is given.
    explicit OfflineAdNetwork(FrameLoop* loop = nullptr) : loop_(loop) {}
    void RequestConsent(std::function<void()> done) override { Later(std::move(done)); }
    void RequestTracking(std::function<void()> done) override { Later(std::move(done)); }
    void Initialize(std::function<void()> done) override { Later(std::move(done)); }
    bool IsOpeningAdLoaded() const override { return opening_ad_ready; }
    void ShowOpeningAd(std::function<void()> closed) override { Later(std::move(closed)); }
    void LoadBanner() override {}
    bool opening_ad_ready = false;

private:
    void Later(std::function<void()> fn);
    FrameLoop* loop_;
};

}  // namespace wobble
