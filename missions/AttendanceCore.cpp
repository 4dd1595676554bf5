/*
 * Works out calendar slots and milestones from the claimed-day total, keeping no state of its own.
 * Slots come from the total modulo seven, milestones from the total divided by two.
 */
#include "missions/AttendanceCore.h"

#include <algorithm>

#include "missions/AttendanceDefine.h"

namespace wobble {

namespace {
int NonNegative(int v) {
    return std::max(0, v);
}
}  // namespace

int AttendanceCore::NextSlot(int total) {
    return NonNegative(total) % AttendanceDefine::kDays;
}

int AttendanceCore::NextGem(int total) {
    return AttendanceDefine::GEM[NextSlot(total)];
}

// After a claim the total has already moved on, so today's slot lies one behind the next: total 3
// gives slot 2, and total 7 wraps from 0 back to 6.
int AttendanceCore::TodaySlot(int total, bool claimedToday) {
    const int next = NextSlot(total);
    if (!claimedToday) return next;
    return next == 0 ? AttendanceDefine::kDays - 1 : next - 1;
}

bool AttendanceCore::IsSlotDone(int slot, int todaySlot, bool claimedToday) {
    return slot < todaySlot || (slot == todaySlot && claimedToday);
}

int AttendanceCore::MigrateTotal(int current, bool migrated, int legacyCount) {
    return migrated ? current : legacyCount;
}

int AttendanceCore::MilestoneReachable(int total) {
    return NonNegative(total) / AttendanceDefine::kMilestoneDays;
}

int AttendanceCore::MilestoneClaimable(int total, int claimed) {
    return std::max(0, MilestoneReachable(total) - claimed);
}

bool AttendanceCore::MilestoneIsClaimed(int value, int claimed) {
    // Widened before multiplying so a large claimed count cannot overflow.
    return static_cast<long long>(AttendanceDefine::kMilestoneDays) * claimed >= value;
}

int AttendanceCore::MilestoneStart(int total) {
    return std::max(2, MilestoneReachable(total) * 2 - 4);
}

float AttendanceCore::MilestoneFill(int total, int start) {
    // At total 11 the track starts at 6 and this gives 3.5 steps: 6, 8 and 10 are reached and 12
    // is half way.
    const float steps = (static_cast<float>(NonNegative(total)) - start + 2) * 0.5f;
    return std::clamp(steps, 0.0f, static_cast<float>(AttendanceDefine::kChests));
}

}  // namespace wobble
