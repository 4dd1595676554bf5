#pragma once
// What the desktop ad network shows: a full-screen ad card (an invented promotion with an "Ad" tag, a
// countdown ring, a close button and, on rewarded ads, a reward notice), the banner strip at the bottom
// and the consent card. They live on the persistent layer "[AdOverlay]", above the screens and popups,
// built from the templates in prefabs/Ads/ whenever they are first needed (again after the world was reset).
#include <functional>
#include <string>

#include "platform/AdNetwork.h"
#include "platform/scene/Node.h"

namespace wobble {

class FrameLoop;

class SimAdOverlay {
public:
    static constexpr const char* kObjectName = "[AdOverlay]";
    static constexpr const char* kCardTemplate = "Prefabs/Ads/AdCard";
    static constexpr const char* kBannerTemplate = "Prefabs/Ads/AdBanner";
    static constexpr const char* kConsentTemplate = "Prefabs/Ads/ConsentCard";

    explicit SimAdOverlay(FrameLoop& loop) : loop_(loop) {}

    // A full-screen card of this format whose countdown ends at ends_at (the loop's unscaled time). The
    // close button shows once the countdown is over, on a rewarded card from the start (closing early
    // forfeits the reward). on_close runs when the player taps close, on_click when they tap the promotion.
    void ShowCard(AdFormat format, double ends_at, std::function<void()> on_close,
                  std::function<void()> on_click);
    // The rewarded card's notice says the reward is earned.
    void MarkRewardEarned();
    void HideCard();
    bool CardShown() const { return Shown("card"); }

    // The strip at the bottom; on_click when the player taps it.
    void ShowBanner(std::function<void()> on_click);
    void HideBanner();
    bool BannerShown() const { return Shown("banner"); }
    // The strip's height while it shows, else 0.
    float BannerHeight() const;

    // The consent card; on_answer gets "agree", "refuse" or "close".
    void ShowConsent(std::function<void(const std::string& answer)> on_answer);
    void HideConsent();
    bool ConsentShown() const { return Shown("consent"); }

    // The overlay's root, made when missing; nullptr only when the world has none.
    Node* Root();

private:
    // The part (card, banner, consent) under the root, built from its template when missing.
    Node* Part(const char* name, const char* resource);
    bool Shown(const char* name) const;
    void Hide(const char* name);

    FrameLoop& loop_;
    NodeHandle root_;
};

}  // namespace wobble
