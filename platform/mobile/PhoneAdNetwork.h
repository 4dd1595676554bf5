#pragma once
// What the Android and iOS ad networks keep alike: the ads handed out by id, their load answers, the
// game's subscriptions, the reward of the ad on screen, and the banner's height. The SDK calls are the
// platform's own (android/AndroidAds.cpp, ios/IosAds.mm); everything here runs on the game's thread.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/AdNetwork.h"

namespace wobble {

class PhoneAdNetwork : public AdNetwork {
public:
    float BannerHeight() const override { return banner_height_; }
    bool CanShow(AdId ad) const override;
    void Subscribe(AdId ad, AdEvents events) override;
    void Unsubscribe(AdId ad) override;

    // An SDK callback by the name ads.jsonl uses ("opened", "closed", "failed_to_show", "impression",
    // "clicked", "paid", "loaded", "load_failed", and "reward" for the ad on screen).
    void Dispatch(AdId ad, const std::string& event, const std::string& detail, std::int64_t value_micros);
    // The SDK answered a load: the game hears of it; a failed ad is forgotten.
    void FinishLoad(AdId ad, const std::string& error);
    // The banner's height on screen (pixels or points, as the screen's size).
    void SetBannerHeight(AdId banner, float height, float screen_w, float screen_h);

protected:
    using LoadDone = std::function<void(AdId, const std::string&)>;
    // A new id for an ad of this format; load_done hears of its load.
    AdId Add(AdFormat format, LoadDone load_done = nullptr);
    bool Has(AdId ad) const { return ads_.count(ad) != 0; }
    // Marks a loaded ad as on screen with its reward; false (logged) when it cannot show.
    bool BeginShow(AdId ad, std::function<void()> reward_earned);
    // Drops an ad's bookkeeping; a banner's height goes to 0. False when it was not known.
    bool Forget(AdId ad);

private:
    struct Ad {
        AdFormat format = AdFormat::Interstitial;
        bool loaded = false, shown = false;
        AdEvents events;
        std::function<void()> reward;
        LoadDone load_done;
    };
    std::map<AdId, Ad> ads_;
    AdId last_id_ = 0;
    float banner_height_ = 0;
};

}  // namespace wobble
