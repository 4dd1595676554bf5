// The calendar's rules: the seven-day cycle, which slots are done, the milestone track and the claim test.
#include "missions/AttendanceCore.h"

#include <gtest/gtest.h>

namespace wobble {
namespace {

TEST(AttendanceCore, TheCycleFollowsTheDaysEverClaimed) {
    struct Case {
        int total;
        bool claimed;
        int today;
        int gem;
    } cases[] = {
        {0, false, 0, 5}, {1, true, 0, 5},  {5, false, 5, 10},  {6, false, 6, 20},
        {7, true, 6, 5},  {7, false, 0, 5}, {13, false, 6, 20}, {-3, false, 0, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttendanceCore::TodaySlot(c.total, c.claimed), c.today) << c.total;
        EXPECT_EQ(AttendanceCore::NextGem(c.total), c.gem) << c.total;
    }
    // Seven claims: every slot is done for the rest of the day.
    for (int slot = 0; slot < 7; ++slot) EXPECT_TRUE(AttendanceCore::IsSlotDone(slot, 6, true));
    EXPECT_FALSE(AttendanceCore::IsSlotDone(1, 1, false));
    EXPECT_TRUE(AttendanceCore::IsSlotDone(0, 1, false));
}

TEST(AttendanceCore, TheMilestoneTrackMovesInPairsOfDays) {
    EXPECT_EQ(AttendanceCore::MilestoneStart(7), 2);
    EXPECT_EQ(AttendanceCore::MilestoneClaimable(7, 2), 1);
    EXPECT_TRUE(AttendanceCore::MilestoneIsClaimed(4, 2));
    EXPECT_FALSE(AttendanceCore::MilestoneIsClaimed(6, 2));
    EXPECT_EQ(AttendanceCore::MilestoneStart(12), 8);
    EXPECT_FLOAT_EQ(AttendanceCore::MilestoneFill(12, 8) * 84, 252);
    EXPECT_FLOAT_EQ(AttendanceCore::MilestoneFill(0, 2), 0);
    EXPECT_FLOAT_EQ(AttendanceCore::MilestoneFill(40, 2), 5);
    EXPECT_EQ(AttendanceCore::MilestoneClaimable(3, 5), 0);  // more paid than reachable owes nothing
    EXPECT_EQ(AttendanceCore::MigrateTotal(4, false, 23), 23);
    EXPECT_EQ(AttendanceCore::MigrateTotal(4, true, 23), 4);
}

TEST(AttendanceCore, OnlyALaterDayCanBeClaimed) {
    EXPECT_TRUE(AttendanceCore::CanClaim(100, -1));
    EXPECT_TRUE(AttendanceCore::CanClaim(101, 100));
    EXPECT_FALSE(AttendanceCore::CanClaim(100, 100));
    EXPECT_FALSE(AttendanceCore::CanClaim(99, 100));  // the clock went back after a claim
}

}  // namespace
}  // namespace wobble
