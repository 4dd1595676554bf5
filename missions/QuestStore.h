#pragma once
// Quest and achievement progress in the preferences store. The daily and weekly state belongs to one
// UTC day or week and starts again when that key grows; achievements last as long as the save.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "missions/AchievementDefine.h"
#include "missions/MissionTypes.h"
#include "platform/PreferencesStore.h"

namespace wobble {

// Where the static stores read the time and keep their values: the game clock and the app's store
// unless a test or a tool points them elsewhere.
struct MissionSource {
    static std::function<double()> clock;  // empty: TimeSync::GetTime
    static PreferencesStore* store;        // nullptr: Services::Prefs()
    static double NowMs();
    static PreferencesStore& Store();
};

// One period's quests over a store at a given time. Every operation first rolls the period over when
// the clock's key is later than the stored one; a key that went back (the device clock moved back while
// offline) changes nothing, so nothing can be claimed twice.
class QuestPeriodStore {
public:
    struct Quest {
        const char* name;
        int target;
        int point;
    };
    struct Period {
        std::string prefix;      // "dq_" or "wq_"
        std::string period_key;  // "dq_day" or "wq_week"
        int (*key_of)(double ms);
        std::vector<Quest> quests;
        // Saved key names, built once so counting allocates nothing.
        std::vector<std::string> count_keys, claim_keys;
        std::string gauge_key, mask_key;
    };
    static const Period& Daily();
    static const Period& Weekly();

    QuestPeriodStore(const Period& period, PreferencesStore& store, double now_ms);

    // True when it rolled over now.
    bool EnsureCurrent();
    // Counts stay within 0 and the target; an index outside the list counts nothing.
    int Count(int index);
    // Ignores amounts that are not positive.
    void AddCount(int index, int amount);
    void Best(int index, int value);
    bool IsClaimed(int index);
    // False when already claimed, below the target or when the save failed; else the quest is claimed
    // and its points are on the gauge, saved together.
    bool Claim(int index);
    int Gauge();
    int BoxMask();
    bool IsBoxClaimed(int index);
    // True and the chest's bit saved only when the chest can be opened and the save worked.
    bool MarkBoxClaimed(int index);
    bool HasClaimable();

private:
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(period_.quests.size()); }
    const Period& period_;
    PreferencesStore& store_;
    double now_ms_;
};

// The daily quests at the synchronised time (00:00 UTC roll-over).
class DailyQuestStore {
public:
    static QuestPeriodStore Now();
    static void EnsureToday() { Now().EnsureCurrent(); }
    static int Count(DailyQuestType type);
    static void AddCount(DailyQuestType type, int amount);
    static void Best(DailyQuestType type, int value);
    static bool IsClaimed(DailyQuestType type);
    static bool Claim(DailyQuestType type);
    static int Gauge() { return Now().Gauge(); }
    static bool IsBoxClaimed(int index) { return Now().IsBoxClaimed(index); }
    static bool MarkBoxClaimed(int index) { return Now().MarkBoxClaimed(index); }
};

// The weekly quests at the synchronised time (Monday 00:00 UTC roll-over). Types outside the weekly
// list count nothing.
class WeeklyQuestStore {
public:
    static QuestPeriodStore Now();
    static void EnsureThisWeek() { Now().EnsureCurrent(); }
    static int Count(WeeklyQuestType type);
    static void AddCount(WeeklyQuestType type, int amount);
    static void Best(WeeklyQuestType type, int value);
    static bool IsClaimed(WeeklyQuestType type);
    static bool Claim(WeeklyQuestType type);
    static int Gauge() { return Now().Gauge(); }
    static bool IsBoxClaimed(int index) { return Now().IsBoxClaimed(index); }
    static bool MarkBoxClaimed(int index) { return Now().MarkBoxClaimed(index); }
};

// Lifetime counters and claimed tiers. Counters are kept in memory once read, so the gold earned on
// every tick and tap costs one write and nothing else.
class AchievementStore {
public:
    static constexpr const char* kEscapeKey = "count_escape2";
    static constexpr const char* kAttendKey = "attend-total";
    static constexpr const char* kBestScoreKey = "ballBestScore";

    // Ignored unless amount is finite and positive; the sum stops at the largest finite double.
    static void Add(AchievementMetric metric, double amount);
    // Escape, Attend and BestScore read their int keys; the others their counter, saturated.
    static std::int64_t Value(AchievementMetric metric);
    static int ClaimedTiers(AchievementMetric metric);
    // True and one more tier saved only if fewer than 4 are claimed, fewer than reached, and the save worked.
    static bool ClaimNextTier(AchievementMetric metric);
    static bool HasClaimable();
    static DailyQuestRowState RowStateOf(AchievementMetric metric);
    // Forgets the counters read (a full reset, another store).
    static void Unload();
};

}  // namespace wobble
