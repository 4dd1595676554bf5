#pragma once
// The attendance calendar's gem table: what each of the seven slots of the cycle pays.
#include <array>

namespace wobble {

struct AttendanceDefine {
    static constexpr int kDays = 7;
    static constexpr std::array<int, kDays> GEM{5, 5, 5, 5, 5, 10, 20};
    // Every two claimed days earn a milestone worth this many gems.
    static constexpr int kMilestoneDays = 2;
    static constexpr int kMilestoneGem = 5;
    static constexpr int kChests = 5;
};

}  // namespace wobble
