#pragma once
// A shop row paid by the day's reward counts: free once a day, then a few times for a watched rewarded
// ad. The ad gem slot and the gold gift slot are two kinds of it.
#include <optional>
#include <string>

#include "monetisation/ShopSlotData.h"
#include "platform/scene/Math2D.h"

namespace wobble {

struct RewardedSlotKind {
    const char* free_type;   // the free claim's reward type ("freeGem")
    const char* ad_type;     // the ad claim's reward type ("gem")
    const char* placement;   // the ad manager's type while its ad shows ("ad_gem")
    const char* free_event;  // analytics of each claim
    const char* ad_event;
    // Writes the reward (inside the claim's store batch) and answers the amount paid.
    double (*pay)();
    // What the player sees of a paid claim, from a point on the popup layer.
    void (*show)(double amount, Vec2 from_local);
};

class RewardedSlot : public ShopSlot {
public:
    // The wait after the ad's reward before it is paid; it runs on the popup manager, so closing the
    // shop meanwhile does not lose it.
    static constexpr double kAdRewardWait_sec = 1.0;

    // "FREE" while the free claim is there, else what is left of the day's ad claims ("2/3").
    std::string PayText() const;
    // The pay text and the ad badge as the counts stand.
    void Refresh();
    // Takes one claim of reward_type and pays it with the claim saved in the same batch; false (nothing
    // paid) when the count refuses it or the save fails.
    static bool Claim(const RewardedSlotKind& kind, const std::string& reward_type, const char* event,
                      Vec2 from_local);

    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual const RewardedSlotKind& Kind() const = 0;
    void OnClick() override;
    // The pay label and the badge, below the slot.
    virtual const char* BadgePath() const { return "btn/group/img_ad"; }

private:
    ScopedConnection counts_;
    std::optional<float> pay_x_;
};

}  // namespace wobble
