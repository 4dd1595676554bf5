/*
 * Keeps the attendance keys and turns claims into gems, with the payment and the keys that record
 * it in one batch. ClaimDay and ClaimMilestones ask AttendanceCore what is due, then pass
 * SaveAndPay the keys to write and the gems to add. Total and ClaimedMilestones look like plain
 * reads but may write, since each sets up its key in a save that lacks it.
 */
#include "missions/AttendanceStore.h"

#include <algorithm>
#include <climits>
#include <string>

#include "economy/GoldManager.h"
#include "economy/TimeSync.h"
#include "missions/AttendanceCore.h"
#include "missions/AttendanceDefine.h"
#include "missions/MissionTracker.h"
#include "missions/QuestStore.h"
#include "platform/Log.h"
#include "platform/PreferencesStore.h"

namespace wobble {

namespace {
// Runs write (the keys) and pays gems in one saved change; false (logged, wallet restored) when it failed.
template <typename Write>
bool SaveAndPay(int gems, Write write, const char* what) {
    PreferencesStore& store = MissionSource::Store();
    GoldManager& wallet = GoldManager::GetInstance();
    wallet.SavePending();  // the batch must not carry (and lose) an unrelated change
    PreferencesStore::Batch batch(store);
    write(store);
    // Added while the batch is open, so the gems and the keys go into the same Commit.
    wallet.AddGem(gems);
    if (batch.Commit()) return true;
    Log::Error("attend", std::string(what) + " could not be saved; nothing was paid");
    // AddGem has already run, so the wallet is read again to drop gems that were not saved.
    wallet.Reload();
    return false;
}
}  // namespace

int AttendanceStore::Total() {
    PreferencesStore& store = MissionSource::Store();
    if (store.GetInt(kMigrated, 0) != 1) {
        const int legacy = std::max(0, store.GetInt(kLegacyCount, 0));
        // The total and the flag belong in one batch: a stored flag without the total would make
        // later reads skip the legacy count for good.
        PreferencesStore::Batch batch(store);
        store.SetInt(kTotal, AttendanceCore::MigrateTotal(store.GetInt(kTotal, 0), false, legacy));
        store.SetInt(kMigrated, 1);
        if (!batch.Commit()) Log::Warn("attend", "the old attendance count could not be taken over yet");
    }
    return std::max(0, store.GetInt(kTotal, 0));
}

int AttendanceStore::LastDayKey() {
    // With no claim stored this is -1, so a day key from 0 up passes CanClaim.
    return MissionSource::Store().GetInt(kDayKey, -1);
}

int AttendanceStore::ClaimedMilestones() {
    PreferencesStore& store = MissionSource::Store();
    // Depends on the total at the moment of the first read: at total 3 it stores 1, but read only
    // after the claim that makes it 4 it would store 2, and that claim's milestone would go
    // unpaid.
    if (!store.HasKey(kMilestones)) store.SetInt(kMilestones, AttendanceCore::MilestoneReachable(Total()));
    return std::max(0, store.GetInt(kMilestones, 0));
}

int AttendanceStore::TodayKey() {
    return UtcKey::DayKey(MissionSource::NowMs());
}

bool AttendanceStore::CanClaimToday() {
    return AttendanceCore::CanClaim(TodayKey(), LastDayKey());
}

int AttendanceStore::ClaimDay() {
    const int today = TodayKey();
    if (!AttendanceCore::CanClaim(today, LastDayKey())) return 0;
    const int total = Total();
    ClaimedMilestones();  // a save from before milestones gets its key before the total moves on
    const int gems = AttendanceCore::NextGem(total);
    const bool saved = SaveAndPay(
        gems,
        [&](PreferencesStore& store) {
            store.SetInt(kDayKey, today);
            // Stays at INT_MAX, since adding one would overflow.
            store.SetInt(kTotal, total == INT_MAX ? total : total + 1);
        },
        "an attendance day");
    if (!saved) return 0;
    // Comes after the commit, so a claim that failed to save does not advance the quest.
    MissionTracker::Add(DailyQuestType::Attend, 1);
    return gems;
}

int AttendanceStore::ClaimMilestones() {
    const int total = Total();
    // At total 9 with 2 milestones paid, 4 are reachable, so 2 are owed for 10 gems and the key
    // moves to 4.
    const int owed = AttendanceCore::MilestoneClaimable(total, ClaimedMilestones());
    if (owed <= 0) return 0;
    const int gems = owed * AttendanceDefine::kMilestoneGem;
    const bool saved = SaveAndPay(
        gems,
        [&](PreferencesStore& store) {
            store.SetInt(kMilestones, AttendanceCore::MilestoneReachable(total));
        },
        "an attendance milestone");
    return saved ? gems : 0;
}

}  // namespace wobble
