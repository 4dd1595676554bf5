/*
 * Fixed tables for the daily and weekly quests, with lookups from a quest type to its list
 * position, its destination and, for daily types, its weekly counterpart. The two lists are
 * searched by type, whereas the destination and conversion tables are indexed directly by the
 * enum's value. Reordering a list therefore only moves rows, but a change to the enum's order must
 * be repeated in those tables.
 */
#include "missions/QuestDefine.h"

#include <optional>

namespace wobble {

using D = DailyQuestType;
using W = WeeklyQuestType;

// The points add up to 130 against a gauge cap of 100, so the last chest is within reach with some
// quests left undone.
const std::array<DailyQuestDef, DailyQuestDefine::kCount> DailyQuestDefine::LIST = {{
    {D::Login, 1, 10},
    {D::Food, 3, 10},
    {D::Wash, 3, 10},
    {D::Shop, 1, 10},
    {D::Ad, 1, 10},
    {D::InApp, 1, 20},
    {D::Attend, 1, 10},
    {D::Fever, 1, 10},
    {D::BallScore, 60, 20},
    {D::CanNormal, 10, 10},
    {D::CanPremium, 10, 10},
}};

// Twelve quests at 10 points make 120, so any ten of them fill the gauge.
const std::array<WeeklyQuestDef, WeeklyQuestDefine::kCount> WeeklyQuestDefine::LIST = {{
    {W::Score, 500, 10},
    {W::CanNormal, 100, 10},
    {W::CanPremium, 100, 10},
    {W::Upgrade, 3, 10},
    {W::Ad, 5, 10},
    {W::Attend, 5, 10},
    {W::Login, 5, 10},
    {W::Food, 15, 10},
    {W::Wash, 15, 10},
    {W::Shop, 5, 10},
    {W::InApp, 2, 10},
    {W::Fever, 5, 10},
}};

namespace {
using Q = QuestDest;
// Indexed by the quest type's value.
constexpr Q kDailyDest[] = {Q::None,   Q::Food,  Q::Wash, Q::Shop,  Q::Shop, Q::Shop,
                            Q::Attend, Q::Fever, Q::Ball, Q::Cycle, Q::Cycle};
constexpr Q kWeeklyDest[] = {Q::Ball, Q::Cycle, Q::Cycle, Q::Upgrade, Q::Shop, Q::Attend,
                             Q::None, Q::Food,  Q::Wash,  Q::Shop,    Q::Shop, Q::Fever};
// The weekly counter each daily report feeds; BallScore has its own weekly report.
constexpr std::optional<W> kWeeklyOfDaily[] = {W::Login,     W::Food,      W::Wash,      W::Shop,
                                               W::Ad,        W::InApp,     W::Attend,    W::Fever,
                                               std::nullopt, W::CanNormal, W::CanPremium};
}  // namespace

QuestDest DailyQuestDefine::DestOf(DailyQuestType type) {
    return TableAt(kDailyDest, static_cast<int>(type), QuestDest::None);
}

QuestDest WeeklyQuestDefine::DestOf(WeeklyQuestType type) {
    return TableAt(kWeeklyDest, static_cast<int>(type), QuestDest::None);
}

// The position found here also selects the quest's saved keys, and the -1 for a missing type is
// turned away there by the index check.
int DailyQuestDefine::IndexOf(DailyQuestType type) {
    for (int i = 0; i < kCount; ++i)
        if (LIST[i].type == type) return i;
    return -1;
}

int WeeklyQuestDefine::IndexOf(WeeklyQuestType type) {
    for (int i = 0; i < kCount; ++i)
        if (LIST[i].type == type) return i;
    return -1;
}

// The output is written only when a counterpart exists; otherwise the caller's variable keeps its
// old value.
bool WeeklyQuestDefine::TryFromDaily(DailyQuestType daily, WeeklyQuestType& weekly) {
    const std::optional<W> found = TableAt(kWeeklyOfDaily, static_cast<int>(daily), std::optional<W>());
    if (found) weekly = *found;
    return found.has_value();
}

}  // namespace wobble
