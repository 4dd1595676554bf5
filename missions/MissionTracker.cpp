#include "missions/MissionTracker.h"

#include "economy/EconomyLinks.h"
#include "missions/AchievementDefine.h"
#include "missions/QuestCore.h"
#include "missions/QuestDefine.h"
#include "missions/QuestStore.h"

namespace wobble {

Event<> MissionTracker::Changed;

bool MissionTracker::TryAchievementFromDaily(DailyQuestType type, AchievementMetric& metric) {
    switch (type) {
        case DailyQuestType::Food: metric = AchievementMetric::Food; return true;
        case DailyQuestType::Wash: metric = AchievementMetric::Wash; return true;
        case DailyQuestType::Shop: metric = AchievementMetric::Shop; return true;
        case DailyQuestType::Ad: metric = AchievementMetric::Ad; return true;
        case DailyQuestType::Fever: metric = AchievementMetric::Fever; return true;
        case DailyQuestType::CanNormal: metric = AchievementMetric::CanNormal; return true;
        case DailyQuestType::CanPremium: metric = AchievementMetric::CanPremium; return true;
        default: return false;
    }
}

void MissionTracker::Add(DailyQuestType type, int amount) {
    DailyQuestStore::AddCount(type, amount);
    WeeklyQuestType weekly;
    if (WeeklyQuestDefine::TryFromDaily(type, weekly)) WeeklyQuestStore::AddCount(weekly, amount);
    AchievementMetric metric;
    if (TryAchievementFromDaily(type, metric)) AchievementStore::Add(metric, amount);
    Changed.Invoke();
}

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
    if (type == WeeklyQuestType::Upgrade) AchievementStore::Add(AchievementMetric::Upgrade, amount);
    Changed.Invoke();
}

void MissionTracker::AddAchievement(AchievementMetric metric, double amount) {
    const auto thresholds = AchievementDefine::Thresholds(metric);
    const int before = AchievementCore::ReachedTiers(AchievementStore::Value(metric), thresholds);
    AchievementStore::Add(metric, amount);
    if (AchievementCore::ReachedTiers(AchievementStore::Value(metric), thresholds) != before) Changed.Invoke();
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
    return HasDailyClaimable() || HasWeeklyClaimable() || HasAchievementClaimable();
}

void MissionTracker::InstallLinks() {
    Links().mission_add = [](DailyQuestType type, int amount) { Add(type, amount); };
    Links().achievement_add = [](AchievementMetric metric, double amount) { AddAchievement(metric, amount); };
    static ScopedConnection reset;
    reset = Links().on_full_reset.Add([] { AchievementStore::Unload(); });
}

}  // namespace wobble
