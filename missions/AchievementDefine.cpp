/*
 * Holds the achievement tables: display order, tier thresholds and the destination of each
 * metric's button. Thresholds picks its row by enum name, while DestOf uses the enum's numeric
 * value as an index, so reordering the enum breaks only the latter.
 */
#include "missions/AchievementDefine.h"

namespace wobble {

using M = AchievementMetric;

const std::array<AchievementMetric, AchievementDefine::kMetricCount> AchievementDefine::METRICS_ORDER = {
    M::GoldEarned, M::Food,  M::Wash, M::Escape,    M::Attend, M::CanNormal, M::CanPremium,
    M::Upgrade,    M::Fever, M::Ad,   M::BestScore, M::Shop,   M::KeyEarned};

std::array<std::int64_t, AchievementDefine::kTiers> AchievementDefine::Thresholds(AchievementMetric metric) {
    switch (metric) {
        case M::GoldEarned:
            return {1000, 10000, 100000, 1000000};
        case M::Escape:
            return {1, 3, 5, 10};
        case M::Attend:
            return {3, 7, 14, 30};
        case M::CanNormal:
            return {100, 500, 2000, 5000};
        case M::Fever:
        case M::Shop:
            return {5, 20, 50, 100};
        case M::BestScore:
            return {60, 120, 200, 300};
        // Food, Wash, CanPremium, Upgrade, Ad and KeyEarned share this row.
        default:
            return {10, 50, 200, 500};
    }
}

QuestDest AchievementDefine::DestOf(AchievementMetric metric) {
    using Q = QuestDest;
    // Indexed by the metric's value.
    static constexpr Q kDest[] = {Q::None,    Q::Food,  Q::Wash, Q::None, Q::Attend, Q::Cycle, Q::Cycle,
                                  Q::Upgrade, Q::Fever, Q::Shop, Q::Ball, Q::Shop,   Q::None};
    // A new metric needs its entry in kDest at the position of its enum value, besides a place in
    // METRICS_ORDER.
    return TableAt(kDest, static_cast<int>(metric), Q::None);
}

}  // namespace wobble
