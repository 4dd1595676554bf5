#pragma once
// Quest and achievement progress in the preferences store. The daily and weekly state belongs to one
// UTC day or week and starts again when that key grows; achievements last as long as the save.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "missions/AchievementDefine.h"
#include "missions/MissionTypes.h"
#include "missions/QuestDefine.h"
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

// One period's quests at the synchronised time, by quest type; a type outside the period's list
// counts nothing and cannot be claimed.
template <typename Type, typename Define, const QuestPeriodStore::Period& (*PeriodOf)()>
class QuestStoreOf {
public:
    static QuestPeriodStore Now() {
        return QuestPeriodStore(PeriodOf(), MissionSource::Store(), MissionSource::NowMs());
    }
    static int Count(Type type) { return Now().Count(Define::IndexOf(type)); }
    static void AddCount(Type type, int amount) { Now().AddCount(Define::IndexOf(type), amount); }
    static void Best(Type type, int value) { Now().Best(Define::IndexOf(type), value); }
    static bool IsClaimed(Type type) { return Now().IsClaimed(Define::IndexOf(type)); }
    static bool Claim(Type type) { return Now().Claim(Define::IndexOf(type)); }
    static int Gauge() { return Now().Gauge(); }
    static bool IsBoxClaimed(int index) { return Now().IsBoxClaimed(index); }
    static bool MarkBoxClaimed(int index) { return Now().MarkBoxClaimed(index); }
};

// The daily quests (00:00 UTC roll-over).
class DailyQuestStore : public QuestStoreOf<DailyQuestType, DailyQuestDefine, &QuestPeriodStore::Daily> {
public:
    static void EnsureToday() { Now().EnsureCurrent(); }
};

// The weekly quests (Monday 00:00 UTC roll-over).
class WeeklyQuestStore : public QuestStoreOf<WeeklyQuestType, WeeklyQuestDefine, &QuestPeriodStore::Weekly> {
public:
    static void EnsureThisWeek() { Now().EnsureCurrent(); }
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
