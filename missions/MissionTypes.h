#pragma once
// The counters other subsystems report to the missions: values are fixed, the names form saved keys.
#include <cstddef>

namespace wobble {

enum class DailyQuestType {
    Login = 0,
    Food = 1,
    Wash = 2,
    Shop = 3,
    Ad = 4,
    InApp = 5,
    Attend = 6,
    Fever = 7,
    BallScore = 8,
    CanNormal = 9,
    CanPremium = 10,
};

enum class WeeklyQuestType {
    Score = 0,
    CanNormal = 1,
    CanPremium = 2,
    Upgrade = 3,
    Ad = 4,
    Attend = 5,
    Login = 6,
    Food = 7,
    Wash = 8,
    Shop = 9,
    InApp = 10,
    Fever = 11,
};

enum class AchievementMetric {
    GoldEarned = 0,
    Food = 1,
    Wash = 2,
    Escape = 3,
    Attend = 4,
    CanNormal = 5,
    CanPremium = 6,
    Upgrade = 7,
    Fever = 8,
    Ad = 9,
    BestScore = 10,
    Shop = 11,
    KeyEarned = 12,
};

enum class QuestDest {
    None = 0,
    Food = 1,
    Wash = 2,
    Ball = 3,
    Cycle = 4,
    Shop = 5,
    Upgrade = 6,
    Attend = 7,
    Fever = 8
};

// How a row of the missions popup reads; the value is also its sort rank.
enum class DailyQuestRowState { Claimable = 0, InProgress = 1, Claimed = 2 };

// Member names as they appear in saved keys ("dq_p_Food", "ach_v_GoldEarned"); "" outside the enum.
const char* NameOf(DailyQuestType type);
const char* NameOf(WeeklyQuestType type);
const char* NameOf(AchievementMetric metric);

// table[value], or fallback for a value outside it (an enum read from elsewhere).
template <typename T, std::size_t N>
constexpr T TableAt(const T (&table)[N], int value, T fallback) {
    return value >= 0 && static_cast<std::size_t>(value) < N ? table[value] : fallback;
}

}  // namespace wobble
