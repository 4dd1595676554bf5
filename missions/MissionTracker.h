#pragma once
// The one entry point every other part of the game reports to: each event goes to the daily, the
// weekly and the achievement counters, then Changed is raised once.
#include "missions/MissionTypes.h"
#include "platform/Event.h"

namespace wobble {

class MissionTracker {
public:
    // Daily count, then the mapped weekly count, then the mapped achievement counter.
    static void Add(DailyQuestType type, int amount);
    // Raises the daily count to value if higher (held at the target).
    static void Best(DailyQuestType type, int value);
    static void WeeklyBest(WeeklyQuestType type, int value);
    // Weekly count; Upgrade also counts towards its achievement.
    static void AddWeekly(WeeklyQuestType type, int amount);
    // A lifetime counter alone (gold and keys earned). Changed is raised only when a tier became
    // reachable, so the gold of every tick does not redraw the red dots.
    static void AddAchievement(AchievementMetric metric, double amount);

    // Whether any quest of the period (chests aside) or any achievement tier can be claimed.
    static bool HasDailyClaimable();
    static bool HasWeeklyClaimable();
    static bool HasAchievementClaimable();
    static bool HasClaimable();

    // The achievement a daily report also feeds; false for Login, InApp, Attend and BallScore.
    static bool TryAchievementFromDaily(DailyQuestType type, AchievementMetric& metric);

    // Lets the economy report through its links, and forgets cached counters on a full reset.
    static void InstallLinks();

    // Raised by every report; claims do not raise it.
    static Event<> Changed;
};

}  // namespace wobble
