/*
 * Integer and double arithmetic behind quest progress, with no stored state: callers pass in
 * counts, times and thresholds and get new values back. Counting and gauge results are capped
 * before they are returned, so a caller can save them as they are. The row-state functions turn
 * numbers into what a row may offer, and the time functions turn a period key back into the moment
 * that period ends.
 */
#include "missions/QuestCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "economy/TimeSync.h"
#include "missions/QuestDefine.h"

namespace wobble {

namespace {
constexpr double kDayMs = 86400000.0;

std::int64_t CeilSeconds(double ms) {
    return static_cast<std::int64_t>(std::ceil(ms / 1000.0));
}
}  // namespace

// The sum is made in 64 bits, so a large amount cannot wrap round before the cap applies. With a
// target of 60, 58 plus 5 gives 60.
int DailyQuestCore::AddCount(int count, int target, int amount) {
    return static_cast<int>(std::min<std::int64_t>(std::int64_t{count} + amount, target));
}

// A lower value leaves the count alone: 40 with a new value of 25 stays 40, while 75 against a
// target of 60 gives 60.
int DailyQuestCore::MaxCount(int count, int target, int value) {
    return std::min(std::max(count, value), target);
}

int DailyQuestCore::AddGauge(int gauge, int point) {
    return static_cast<int>(std::min<std::int64_t>(std::int64_t{gauge} + point, QuestGauge::kMax));
}

DailyQuestRowState DailyQuestCore::RowStateOf(int count, int target, bool claimed) {
    if (claimed) return DailyQuestRowState::Claimed;
    return count < target ? DailyQuestRowState::InProgress : DailyQuestRowState::Claimable;
}

// The index is checked before it reads the milestone table. A gauge of 40 opens chests 0 and 1 but
// not chest 2, which needs 60.
bool DailyQuestCore::CanClaimBox(int gauge, int index, bool claimed) {
    if (index < 0 || index >= QuestGauge::kChests) return false;
    return !claimed && gauge >= QuestGauge::MILESTONES[index];
}

// Rounding up keeps the countdown at 1 during the last partial second, so it does not show 0
// before the day has changed.
std::int64_t DailyQuestCore::SecondsUntilNextUtcDay(double now_ms) {
    return CeilSeconds((UtcKey::DayKey(now_ms) + 1.0) * kDayMs - now_ms);
}

// Day 0, 1 January 1970, was a Thursday, so weeks that start on Monday are shifted by three days.
// Week 0 ends at day 1 * 7 - 3 = 4, which is Monday 5 January.
std::int64_t WeeklyQuestCore::SecondsUntilNextUtcWeek(double now_ms) {
    return CeilSeconds(((UtcKey::WeekKey(now_ms) + 1.0) * 7 - 3) * kDayMs - now_ms);
}

std::string DailyQuestCore::FormatRefresh(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(seconds, 0);
    char buf[48];
    if (seconds >= 3600) {
        std::snprintf(buf, sizeof buf, "%lldh %lldm", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds % 3600 / 60));
    } else {
        std::snprintf(buf, sizeof buf, "%lldm %llds", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return buf;
}

std::string DailyQuestCore::FormatRemaining(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(seconds, 0);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
    return buf;
}

int AchievementCore::ReachedTiers(std::int64_t value,
                                  const std::array<std::int64_t, AchievementDefine::kTiers>& thresholds) {
    return static_cast<int>(
        std::count_if(thresholds.begin(), thresholds.end(), [value](std::int64_t t) { return t <= value; }));
}

// Tiers are claimed one at a time, so both arguments are counts. Reached 2 with 1 claimed is
// Claimable; 2 with 2 is InProgress until the next threshold, and a full claim count wins over
// both.
DailyQuestRowState AchievementCore::RowStateOf(int reached, int claimedTiers) {
    if (claimedTiers >= AchievementDefine::kTiers) return DailyQuestRowState::Claimed;
    return claimedTiers >= reached ? DailyQuestRowState::InProgress : DailyQuestRowState::Claimable;
}

std::int64_t AchievementCore::Saturate(double value) {
    if (!(value > 0)) return 0;  // NaN too
    // 2^63 is the first double past the range; everything from there on is the largest value.
    if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    // Converting a double outside the integer's range is undefined, so both ends must be handled
    // before this cast. The fraction is dropped: 12.9 gives 12.
    return static_cast<std::int64_t>(value);
}

}  // namespace wobble
