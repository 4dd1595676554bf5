#include "missions/MissionTypes.h"

#include <iterator>

namespace wobble {

namespace {
// Index = enum value; these strings are part of the save format and never change.
const char* const kDailyNames[] = {"Login", "Food",   "Wash",      "Shop",      "Ad",        "InApp",
                                   "Attend", "Fever", "BallScore", "CanNormal", "CanPremium"};
const char* const kWeeklyNames[] = {"Score", "CanNormal", "CanPremium", "Upgrade", "Ad",    "Attend",
                                    "Login", "Food",      "Wash",       "Shop",    "InApp", "Fever"};
const char* const kMetricNames[] = {"GoldEarned", "Food",    "Wash",  "Escape", "Attend",     "CanNormal", "CanPremium",
                                    "Upgrade",    "Fever",   "Ad",    "BestScore", "Shop",    "KeyEarned"};

template <std::size_t N>
const char* Lookup(const char* const (&names)[N], int value) {
    return value >= 0 && static_cast<std::size_t>(value) < N ? names[value] : "";
}
}  // namespace

const char* NameOf(DailyQuestType type) {
    return Lookup(kDailyNames, static_cast<int>(type));
}
const char* NameOf(WeeklyQuestType type) {
    return Lookup(kWeeklyNames, static_cast<int>(type));
}
const char* NameOf(AchievementMetric metric) {
    return Lookup(kMetricNames, static_cast<int>(metric));
}

}  // namespace wobble
