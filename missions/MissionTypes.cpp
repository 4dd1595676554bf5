/*
 * Turns quest and achievement enum values into the text used in saved keys: each NameOf reads its
 * own table through TableAt, which gives an empty string for a value outside it.
 */
#include "missions/MissionTypes.h"

namespace wobble {

namespace {
// Index = enum value; these strings are part of the save format and never change.
const char* const kDailyNames[] = {"Login",  "Food",  "Wash",      "Shop",      "Ad",        "InApp",
                                   "Attend", "Fever", "BallScore", "CanNormal", "CanPremium"};
// The order differs from the daily table: Food is 7 here but 1 there, so an index from one enum
// must not be used with another.
const char* const kWeeklyNames[] = {"Score", "CanNormal", "CanPremium", "Upgrade", "Ad",    "Attend",
                                    "Login", "Food",      "Wash",       "Shop",    "InApp", "Fever"};
const char* const kMetricNames[] = {"GoldEarned", "Food",       "Wash",     "Escape", "Attend",
                                    "CanNormal",  "CanPremium", "Upgrade",  "Fever",  "Ad",
                                    "BestScore",  "Shop",       "KeyEarned"};

}  // namespace

const char* NameOf(DailyQuestType type) {
    return TableAt(kDailyNames, static_cast<int>(type), "");
}
const char* NameOf(WeeklyQuestType type) {
    return TableAt(kWeeklyNames, static_cast<int>(type), "");
}
const char* NameOf(AchievementMetric metric) {
    return TableAt(kMetricNames, static_cast<int>(metric), "");
}

}  // namespace wobble
