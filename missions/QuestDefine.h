#pragma once
// The daily and weekly quest lists, their gauge chests and where "Go Now" leads for each quest.
#include <array>

#include "missions/MissionTypes.h"

namespace wobble {

struct DailyQuestDef {
    DailyQuestType type;
    int target;  // count needed
    int point;   // gauge points paid on claim
};

struct WeeklyQuestDef {
    WeeklyQuestType type;
    int target;
    int point;
};

// What both periods share: the gauge's cap and the points each chest needs.
struct QuestGauge {
    static constexpr int kMax = 100;
    static constexpr int kChests = 5;
    static constexpr std::array<int, kChests> MILESTONES{20, 40, 60, 80, 100};
};

struct DailyQuestDefine {
    static constexpr int kCount = 11;
    // In display order among rows of the same state.
    static const std::array<DailyQuestDef, kCount> LIST;
    static constexpr std::array<int, QuestGauge::kChests> BOX_SECONDS{27, 27, 27, 27, 54};
    static constexpr std::array<int, QuestGauge::kChests> BOX_GEM{1, 1, 1, 1, 2};
    // Where an unfinished quest can be done; None outside the enum.
    static QuestDest DestOf(DailyQuestType type);
    // The quest's place in LIST, -1 when it has none.
    static int IndexOf(DailyQuestType type);
};

struct WeeklyQuestDefine {
    static constexpr int kCount = 12;
    static const std::array<WeeklyQuestDef, kCount> LIST;
    static constexpr std::array<int, QuestGauge::kChests> BOX_SECONDS{27, 27, 135, 135, 270};
    static constexpr std::array<int, QuestGauge::kChests> BOX_GEM{1, 1, 5, 5, 10};
    static QuestDest DestOf(WeeklyQuestType type);
    static int IndexOf(WeeklyQuestType type);
    // The weekly counter a daily report also feeds; false for BallScore (the weekly best is its own report).
    static bool TryFromDaily(DailyQuestType daily, WeeklyQuestType& weekly);
};

}  // namespace wobble
