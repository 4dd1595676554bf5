/*
 * Reads and writes quest progress, gauge, chest bits and achievement counters as separate keys in
 * a preferences store. Quest calls go through a QuestPeriodStore, which first starts a new day or
 * week if the clock has moved on, then reads, checks and writes. Steps that must be saved together
 * share one batch, and claims report whether its commit worked. Achievements have no period: their
 * own counters pass through a process-wide cache, while three metrics are read from keys that this
 * code does not write.
 */
#include "missions/QuestStore.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "economy/TimeSync.h"
#include "missions/QuestCore.h"
#include "missions/QuestDefine.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/TextNumbers.h"

namespace wobble {

std::function<double()> MissionSource::clock;
PreferencesStore* MissionSource::store = nullptr;

double MissionSource::NowMs() {
    return clock ? clock() : TimeSync::GetTime();
}

PreferencesStore& MissionSource::Store() {
    return store ? *store : Services::Prefs();
}

namespace {
// The quests and both key lists are filled in the same order, so one index addresses a quest's
// definition, count and claim flag.
template <typename List>
QuestPeriodStore::Period MakePeriod(const char* prefix, const char* period_key, int (*key_of)(double),
                                    const List& list) {
    QuestPeriodStore::Period p;
    p.prefix = prefix;
    p.period_key = period_key;
    p.key_of = key_of;
    for (const auto& def : list) {
        p.quests.push_back({NameOf(def.type), def.target, def.point});
        p.count_keys.push_back(p.prefix + "p_" + NameOf(def.type));
        p.claim_keys.push_back(p.prefix + "c_" + NameOf(def.type));
    }
    p.gauge_key = p.prefix + "gauge";
    p.mask_key = p.prefix + "box_mask";
    return p;
}

// One bit for each chest: five chests give 31, and stray higher bits in a saved mask are dropped.
constexpr int kAllChests = (1 << QuestGauge::kChests) - 1;
}  // namespace

// The period is built on first use and lives until the program ends, which matters because each
// QuestPeriodStore keeps only a reference to it.
const QuestPeriodStore::Period& QuestPeriodStore::Daily() {
    static const Period period = MakePeriod("dq_", "dq_day", UtcKey::DayKey, DailyQuestDefine::LIST);
    return period;
}

const QuestPeriodStore::Period& QuestPeriodStore::Weekly() {
    static const Period period = MakePeriod("wq_", "wq_week", UtcKey::WeekKey, WeeklyQuestDefine::LIST);
    return period;
}

// The time is fixed here. An object kept past midnight would go on working in the old day, so make
// a new one for each operation, as QuestStoreOf::Now does.
QuestPeriodStore::QuestPeriodStore(const Period& period, PreferencesStore& store, double now_ms)
    : period_(period), store_(store), now_ms_(now_ms) {}

bool QuestPeriodStore::EnsureCurrent() {
    const int key = period_.key_of(now_ms_);
    // A store without a period key reads -1, so any key from 0 up starts the first period.
    const int stored = store_.GetInt(period_.period_key, -1);
    if (key <= stored) return false;
    // Clearing the progress and writing the new key belong in one batch: with the key saved alone,
    // old counts and claims would pass for the new period's.
    PreferencesStore::Batch batch(store_);
    for (std::size_t i = 0; i < period_.quests.size(); ++i) {
        store_.DeleteKey(period_.count_keys[i]);
        store_.DeleteKey(period_.claim_keys[i]);
    }
    store_.SetInt(period_.gauge_key, 0);
    store_.SetInt(period_.mask_key, 0);
    store_.SetInt(period_.period_key, key);
    if (!batch.Commit()) {
        Log::Error("missions", period_.period_key + ": the new period could not be saved");
        return false;
    }
    return true;
}

int QuestPeriodStore::Count(int index) {
    EnsureCurrent();
    if (!Valid(index)) return 0;
    // The clamp also covers a saved count above the target, for instance after a target was
    // lowered.
    return std::clamp(store_.GetInt(period_.count_keys[index], 0), 0, period_.quests[index].target);
}

void QuestPeriodStore::AddCount(int index, int amount) {
    if (!Valid(index) || amount <= 0) return;
    // Count rolls the period over before it reads, so the amount is added to the new period's
    // count and not to the old one. A quest already at its target causes no write.
    const int count = Count(index);
    const int next = DailyQuestCore::AddCount(count, period_.quests[index].target, amount);
    if (next != count) store_.SetInt(period_.count_keys[index], next);
}

void QuestPeriodStore::Best(int index, int value) {
    if (!Valid(index)) return;
    const int count = Count(index);
    const int next = DailyQuestCore::MaxCount(count, period_.quests[index].target, value);
    if (next != count) store_.SetInt(period_.count_keys[index], next);
}

bool QuestPeriodStore::IsClaimed(int index) {
    EnsureCurrent();
    return Valid(index) && store_.GetInt(period_.claim_keys[index], 0) == 1;
}

bool QuestPeriodStore::Claim(int index) {
    if (!Valid(index) || IsClaimed(index)) return false;
    if (!DailyQuestCore::IsDone(Count(index), period_.quests[index].target)) return false;
    // The checks and the gauge read come before the batch opens, so any roll-over has finished its
    // own batch by then. A gauge of 90 plus 20 points is saved as 100.
    const int gauge = DailyQuestCore::AddGauge(Gauge(), period_.quests[index].point);
    PreferencesStore::Batch batch(store_);
    store_.SetInt(period_.claim_keys[index], 1);
    store_.SetInt(period_.gauge_key, gauge);
    return batch.Commit();
}

int QuestPeriodStore::Gauge() {
    EnsureCurrent();
    return std::clamp(store_.GetInt(period_.gauge_key, 0), 0, QuestGauge::kMax);
}

int QuestPeriodStore::BoxMask() {
    EnsureCurrent();
    return store_.GetInt(period_.mask_key, 0) & kAllChests;
}

// The shift binds tighter than the mask, so this tests the chest's own bit.
bool QuestPeriodStore::IsBoxClaimed(int index) {
    return index >= 0 && index < QuestGauge::kChests && (BoxMask() >> index & 1);
}

bool QuestPeriodStore::MarkBoxClaimed(int index) {
    if (index < 0 || index >= QuestGauge::kChests) return false;
    const int mask = BoxMask();
    if (!DailyQuestCore::CanClaimBox(Gauge(), index, mask >> index & 1)) return false;
    PreferencesStore::Batch batch(store_);
    // Opening chest 2 with chests 0 and 1 already open turns 3 into 3 | 4 = 7. Only the bit is
    // recorded here; handing out the reward is up to the caller, once this returns true.
    store_.SetInt(period_.mask_key, mask | 1 << index);
    return batch.Commit();
}

// Looks at the quest rows alone; a chest ready to be opened does not count.
bool QuestPeriodStore::HasClaimable() {
    for (int i = 0; i < static_cast<int>(period_.quests.size()); ++i)
        if (DailyQuestCore::RowStateOf(Count(i), period_.quests[i].target, IsClaimed(i)) ==
            DailyQuestRowState::Claimable)
            return true;
    return false;
}

// ---- achievements ----

namespace {
constexpr int kMetrics = AchievementDefine::kMetricCount;

// Both arrays are indexed by the metric's enum value, and the saved names come from NameOf, so
// renaming a metric there would detach its saved progress.
struct AchievementKeys {
    std::array<std::string, kMetrics> value, claimed;
    AchievementKeys() {
        for (int i = 0; i < kMetrics; ++i) {
            value[i] = std::string("ach_v_") + NameOf(static_cast<AchievementMetric>(i));
            claimed[i] = std::string("ach_c_") + NameOf(static_cast<AchievementMetric>(i));
        }
    }
};
const AchievementKeys& Keys() {
    static const AchievementKeys keys;
    return keys;
}

// A value means something only while its loaded flag is set. The cache is shared by all callers
// without a lock.
struct CounterCache {
    std::array<double, kMetrics> value{};
    std::array<bool, kMetrics> loaded{};
    std::string text;  // reused for every save
};
CounterCache& Cache() {
    static CounterCache cache;
    return cache;
}

int MetricIndex(AchievementMetric metric) {
    const int i = static_cast<int>(metric);
    return i >= 0 && i < kMetrics ? i : -1;
}

// Text that is no number, is not finite or is not positive counts as 0. The result is cached
// either way, so the store is read once until Unload.
double Counter(int i) {
    CounterCache& c = Cache();
    if (!c.loaded[i]) {
        const auto parsed = ParseDouble(MissionSource::Store().GetString(Keys().value[i], "0"));
        c.value[i] = parsed && std::isfinite(*parsed) && *parsed > 0 ? *parsed : 0.0;
        c.loaded[i] = true;
    }
    return c.value[i];
}
}  // namespace

void AchievementStore::Add(AchievementMetric metric, double amount) {
    const int i = MetricIndex(metric);
    if (i < 0 || !std::isfinite(amount) || !(amount > 0)) return;
    // Two huge finite values can add up to infinity, which would be read back as 0 later; the cap
    // keeps the sum finite.
    const double next = std::min(Counter(i) + amount, DBL_MAX);
    CounterCache& c = Cache();
    c.value[i] = next;
    char buf[40];
    // to_chars writes the shortest text that reads back as the same double, whatever the locale.
    // It adds no terminating zero, hence the copy up to res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, next);
    c.text.assign(buf, res.ptr);
    MissionSource::Store().SetString(Keys().value[i], c.text);
}

std::int64_t AchievementStore::Value(AchievementMetric metric) {
    const int i = MetricIndex(metric);
    if (i < 0) return 0;
    // These three totals are kept elsewhere as ints, so amounts passed to Add for them do not show
    // up here. A negative saved value reads as 0.
    switch (metric) {
        case AchievementMetric::Escape:
            return std::max(0, MissionSource::Store().GetInt(kEscapeKey, 0));
        case AchievementMetric::Attend:
            return std::max(0, MissionSource::Store().GetInt(kAttendKey, 0));
        case AchievementMetric::BestScore:
            return std::max(0, MissionSource::Store().GetInt(kBestScoreKey, 0));
        default:
            return AchievementCore::Saturate(Counter(i));
    }
}

int AchievementStore::ClaimedTiers(AchievementMetric metric) {
    const int i = MetricIndex(metric);
    if (i < 0) return 0;
    return std::clamp(MissionSource::Store().GetInt(Keys().claimed[i], 0), 0, AchievementDefine::kTiers);
}

// Each call takes a single tier: with 3 reached and 1 claimed, two successful calls are needed
// before it returns false.
bool AchievementStore::ClaimNextTier(AchievementMetric metric) {
    const int i = MetricIndex(metric);
    if (i < 0) return false;
    const int claimed = ClaimedTiers(metric);
    if (claimed >= AchievementDefine::kTiers) return false;
    if (claimed >= AchievementCore::ReachedTiers(Value(metric), AchievementDefine::Thresholds(metric)))
        return false;
    PreferencesStore& store = MissionSource::Store();
    PreferencesStore::Batch batch(store);
    store.SetInt(Keys().claimed[i], claimed + 1);
    return batch.Commit();
}

DailyQuestRowState AchievementStore::RowStateOf(AchievementMetric metric) {
    const int claimed = ClaimedTiers(metric);
    // A finished metric is answered here, without reading its value or thresholds.
    if (claimed >= AchievementDefine::kTiers) return DailyQuestRowState::Claimed;
    return AchievementCore::RowStateOf(
        AchievementCore::ReachedTiers(Value(metric), AchievementDefine::Thresholds(metric)), claimed);
}

bool AchievementStore::HasClaimable() {
    for (AchievementMetric m : AchievementDefine::METRICS_ORDER)
        if (RowStateOf(m) == DailyQuestRowState::Claimable) return true;
    return false;
}

// Clearing the flags is enough, since the next read replaces each value. Without this after a
// change of store, Add would write the old store's totals into the new one.
void AchievementStore::Unload() {
    Cache().loaded.fill(false);
}

}  // namespace wobble
