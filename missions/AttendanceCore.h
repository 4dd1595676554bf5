#pragma once
// The attendance calendar's pure rules: which slot is next, which are done, and the milestone track.
// Totals are the number of days ever claimed; a negative one counts as 0.
namespace wobble {

struct AttendanceCore {
    static int NextSlot(int total);
    static int NextGem(int total);
    // The slot that belongs to today: the next one, or the one just claimed.
    static int TodaySlot(int total, bool claimedToday);
    static bool IsSlotDone(int slot, int todaySlot, bool claimedToday);
    static int MigrateTotal(int current, bool migrated, int legacyCount);
    static int MilestoneReachable(int total);
    static int MilestoneClaimable(int total, int claimed);
    static bool MilestoneIsClaimed(int value, int claimed);
    // The first threshold on the five-chest track.
    static int MilestoneStart(int total);
    // How many of the track's five steps are filled, 0 to 5.
    static float MilestoneFill(int total, int start);
    // Claimable only on a UTC day later than the last claim's: a clock moved back pays nothing.
    static bool CanClaim(int todayKey, int lastKey) { return todayKey > lastKey; }
};

}  // namespace wobble
