#pragma once
// How many rewards of each kind the player may still take today: free and ad-paid gems and gold in the
// shop. The counts refill on the first question of a new local day.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Event.h"

namespace wobble {

struct RewardCount {
    int remaining = 0;
};

// The four counts, saved as {"gem":{"remaining":3},"gold":…,"freeGem":…,"freeGold":…}.
struct RewardBag {
    RewardCount gem, gold, freeGem, freeGold;

    // The count of a reward type; nullptr for any other string.
    RewardCount* Find(const std::string& rewardType);
    // Every count at its daily maximum.
    static RewardBag Full();
    std::string ToJson() const;
    // Nothing when the text is not a JSON object; missing members get their maximum.
    static std::optional<RewardBag> FromJson(const std::string& text);
};

class AdRewardManager {
public:
    static constexpr const char* kTypesKey = "AdRewardManager.rewardTypes";
    static constexpr const char* kDateKey = "AdRewardManager.rewardDate";

    // Made (and loaded) on first use.
    static AdRewardManager& GetInstance();
    // Forgets the loaded state (tests, and the full reset).
    static void DestroyInstance();

    RewardBag rewardTypes;
    // The date key of the last refill, e.g. "20260305".
    std::string lastRewardDate;

    // Raised after every successful ReceiveReward.
    static Event<> OnChange;

    bool IsRewardEnable(const std::string& rewardType);
    // Takes one claim; false (nothing changes) when none is left. Grant the reward only on true.
    bool ReceiveReward(const std::string& rewardType);
    // 3 for "gem" and "gold", 1 for "freeGem" and "freeGold", 0 otherwise.
    static int GetMax(const std::string& rewardType);
    int GetRemaining(const std::string& rewardType);
    // Seconds from the game clock's local now to the next local midnight.
    double GetTimeLeft() const;
    // Refills every count when the day key has grown since the last refill.
    void UpdateDailyReset();

    // The local calendar day of the game clock as a zero-padded number (5 March 2026 is 20260305).
    static std::int64_t CurrentDateKey();

private:
    AdRewardManager();
    void Save();
};

}  // namespace wobble
