#pragma once
// The attendance calendar's saved state: days ever claimed, the day of the last claim and the
// milestones paid. Reads and writes go through the missions' store and clock (MissionSource).
namespace wobble {

struct AttendanceStore {
    static constexpr const char* kTotal = "attend-total";
    static constexpr const char* kDayKey = "attend-day-key";
    static constexpr const char* kMigrated = "attend-migrated";
    static constexpr const char* kLegacyCount = "time_retention_count";
    static constexpr const char* kMilestones = "attend-milestone-claimed";

    // Days ever claimed, never negative; the first read takes over the legacy count.
    static int Total();
    static int LastDayKey();
    // Milestones already paid; a save without the key starts with every reachable one counted as paid.
    static int ClaimedMilestones();
    static int TodayKey();
    // Today's UTC day is later than the last claim's.
    static bool CanClaimToday();
    static bool ClaimedToday() { return LastDayKey() == TodayKey(); }

    // Claims today: stores the day and the new total and pays the slot's gems, all in one save, then
    // reports the attendance quest. The gems paid, or 0 when today cannot be claimed or the save failed.
    static int ClaimDay();
    // Pays every owed milestone at once; the gems paid, 0 when none is owed or the save failed.
    static int ClaimMilestones();
};

}  // namespace wobble
