/*
 * Passes game events to the daily, weekly and achievement stores and announces them through
 * Changed. One Add can count in three places: the daily quest, and the weekly quest and
 * achievement its type maps to, if there are any. Changed fires after the stores have been
 * updated, so listeners read the new values. InstallLinks connects the economy code's hooks to
 * these methods.
 */
#include "missions/MissionTracker.h"

#include <optional>

#include "economy/EconomyLinks.h"
#include "missions/AchievementDefine.h"
#include "missions/QuestCore.h"
#include "missions/QuestDefine.h"
#include "missions/QuestStore.h"

namespace wobble {

Event<> MissionTracker::Changed;

// Writes metric only when it returns true; after false the argument holds whatever it held before
// and must not be read.
bool MissionTracker::TryAchievementFromDaily(DailyQuestType type, AchievementMetric& metric) {
    using M = AchievementMetric;
    // Indexed by the daily type's value; Login, InApp, Attend (read from its own key) and BallScore feed
    // none.
    static constexpr std::optional<M> kMetricOf[] = {std::nullopt, M::Food,      M::Wash,      M::Shop,
                                                     M::Ad,        std::nullopt, std::nullopt, M::Fever,
                                                     std::nullopt, M::CanNormal, M::CanPremium};
    // The lookup goes by numeric value, so kMetricOf must keep the order of DailyQuestType: 1 is
    // Food, 10 is CanPremium.
    const std::optional<M> found = TableAt(kMetricOf, static_cast<int>(type), std::optional<M>());
    if (found) metric = *found;
    return found.has_value();
}

void MissionTracker::Add(DailyQuestType type, int amount) {
    DailyQuestStore::AddCount(type, amount);
    WeeklyQuestType weekly;
    if (WeeklyQuestDefine::TryFromDaily(type, weekly)) WeeklyQuestStore::AddCount(weekly, amount);
    AchievementMetric metric;
    if (TryAchievementFromDaily(type, metric)) AchievementStore::Add(metric, amount);
    Changed.Invoke();
}

// Touches the daily quest alone; a weekly best has to be reported through WeeklyBest.
void MissionTracker::Best(DailyQuestType type, int value) {
    DailyQuestStore::Best(type, value);
    Changed.Invoke();
}

void MissionTracker::WeeklyBest(WeeklyQuestType type, int value) {
    WeeklyQuestStore::Best(type, value);
    Changed.Invoke();
}

void MissionTracker::AddWeekly(WeeklyQuestType type, int amount) {
    WeeklyQuestStore::AddCount(type, amount);
    // Upgrade feeds its achievement from here, as no daily type in kMetricOf maps to it.
    if (type == WeeklyQuestType::Upgrade) AchievementStore::Add(AchievementMetric::Upgrade, amount);
    Changed.Invoke();
}

void MissionTracker::AddAchievement(AchievementMetric metric, double amount) {
    const auto thresholds = AchievementDefine::Thresholds(metric);
    // Taken before the Add, to compare with the tiers reached after it. Changed fires only if the
    // two differ: gold going from 900 to 950 stays silent, while 950 to 1050 passes the 1000
    // threshold and is announced.
    const int before = AchievementCore::ReachedTiers(AchievementStore::Value(metric), thresholds);
    AchievementStore::Add(metric, amount);
    if (AchievementCore::ReachedTiers(AchievementStore::Value(metric), thresholds) != before)
        Changed.Invoke();
}

bool MissionTracker::HasDailyClaimable() {
    return DailyQuestStore::Now().HasClaimable();
}

bool MissionTracker::HasWeeklyClaimable() {
    return WeeklyQuestStore::Now().HasClaimable();
}

bool MissionTracker::HasAchievementClaimable() {
    return AchievementStore::HasClaimable();
}

bool MissionTracker::HasClaimable() {
    // Stops at the first store that has something to claim, so the later ones are not asked.
    return HasDailyClaimable() || HasWeeklyClaimable() || HasAchievementClaimable();
}

void MissionTracker::InstallLinks() {
    Links().mission_add = [](DailyQuestType type, int amount) { Add(type, amount); };
    Links().achievement_add = [](AchievementMetric metric, double amount) { AddAchievement(metric, amount); };
    // Static, so the connection outlasts this call and the reset handler stays attached.
    static ScopedConnection reset;
    reset = Links().on_full_reset.Add([] { AchievementStore::Unload(); });
}

}  // namespace wobble
