#pragma once
// The pure rules of quests and achievements: counting, claiming, row states, time left in a period.
#include <array>
#include <cstdint>
#include <string>

#include "missions/AchievementDefine.h"
#include "missions/MissionTypes.h"

namespace wobble {

struct DailyQuestCore {
    static bool IsSameDay(int a, int b) { return a == b; }
    // Never above the target; a sum past the int range stops at the target too.
    static int AddCount(int count, int target, int amount);
    static int MaxCount(int count, int target, int value);
    static bool IsDone(int count, int target) { return count >= target; }
    static int AddGauge(int gauge, int point);
    static DailyQuestRowState RowStateOf(int count, int target, bool claimed);
    static int SortRank(DailyQuestRowState state) { return static_cast<int>(state); }
    static bool CanClaimBox(int gauge, int index, bool claimed);
    // Whole seconds (rounded up) until the next 00:00 UTC.
    static std::int64_t SecondsUntilNextUtcDay(double now_ms);
    // "5h 7m" from an hour on, else "59m 3s"; negative counts as 0.
    static std::string FormatRefresh(std::int64_t seconds);
    // "01:02:03"; negative counts as 0.
    static std::string FormatRemaining(std::int64_t seconds);
};

struct WeeklyQuestCore {
    // Whole seconds (rounded up) until the next Monday 00:00 UTC.
    static std::int64_t SecondsUntilNextUtcWeek(double now_ms);
};

struct AchievementCore {
    static int ReachedTiers(std::int64_t value,
                            const std::array<std::int64_t, AchievementDefine::kTiers>& thresholds);
    static DailyQuestRowState RowStateOf(int reached, int claimedTiers);
    // A stored counter as a whole number: NaN or at most 0 gives 0, beyond the 64-bit range the largest
    // value.
    static std::int64_t Saturate(double value);
};

}  // namespace wobble
