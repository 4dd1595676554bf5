#pragma once
// Lifetime achievements: four thresholds per metric and the gems each tier pays.
#include <array>
#include <cstdint>

#include "missions/MissionTypes.h"

namespace wobble {

struct AchievementDefine {
    static constexpr int kTiers = 4;
    static constexpr int kMetricCount = 13;
    // Gems for tiers 1 to 4.
    static constexpr std::array<int, kTiers> TIER_GEM{5, 10, 15, 25};
    // Display order.
    static const std::array<AchievementMetric, kMetricCount> METRICS_ORDER;
    // A fresh copy of the metric's thresholds; a value outside 0..11 gets 10, 50, 200, 500.
    static std::array<std::int64_t, kTiers> Thresholds(AchievementMetric metric);
    // Where "Go Now" leads for the metric; None where nothing in the game raises it on demand.
    static QuestDest DestOf(AchievementMetric metric);
};

}  // namespace wobble
