/*
 * Keeps the daily reward counts in the preferences store and decides whether a claim may be taken.
 * The instance loads itself on first use, and questions about a count first pass through the day
 * check, which refills the whole bag when the stored day key is older than today's. A claim lowers
 * one count, saves, flushes and then tells the listeners. The day comes from the game clock's
 * instant read in the device's zone, so the counts and the countdown to midnight share one
 * calendar.
 */
#include "monetisation/AdRewardManager.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <nlohmann/json.hpp>

#include "economy/EconomyLinks.h"
#include "economy/TimeSync.h"
#include "platform/DeviceClock.h"
#include "platform/Log.h"
#include "platform/Services.h"

namespace wobble {

// Static, so listeners stay subscribed when the instance is destroyed and made again.
Event<> AdRewardManager::OnChange;

namespace {

std::unique_ptr<AdRewardManager>& Slot() {
    static std::unique_ptr<AdRewardManager> instance;
    return instance;
}

// These names are both the JSON keys and the strings Find accepts. Full, ToJson and FromJson
// dereference Find's result unchecked, so a name added here needs a branch there too.
constexpr const char* kMembers[] = {"gem", "gold", "freeGem", "freeGold"};

// The whole text has to be a number: "20260305" parses, while "20260305x" and an empty text give
// nothing, which the day check treats as a reason to refill.
std::optional<std::int64_t> ParseKey(const std::string& text) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// The local offset of the device's zone now; the game clock's instant is read in that zone.
LocalTime GameLocalNow() {
    // Only the offset is taken from the device; the instant comes from TimeSync, so the two can
    // disagree about the time but not about the zone.
    const int offset = Services::Clock().LocalNow().utc_offset_minutes;
    return CivilFromUtcMs(static_cast<std::int64_t>(TimeSync::GetTime()), offset);
}

}  // namespace

RewardCount* RewardBag::Find(const std::string& t) {
    if (t == "gem") return &gem;
    if (t == "gold") return &gold;
    if (t == "freeGem") return &freeGem;
    if (t == "freeGold") return &freeGold;
    return nullptr;
}

RewardBag RewardBag::Full() {
    RewardBag bag;
    for (const char* m : kMembers) bag.Find(m)->remaining = AdRewardManager::GetMax(m);
    return bag;
}

std::string RewardBag::ToJson() const {
    // Find is not const, so the lookup runs on a copy.
    RewardBag copy = *this;
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const char* m : kMembers) j[m] = {{"remaining", copy.Find(m)->remaining}};
    return j.dump();
}

std::optional<RewardBag> RewardBag::FromJson(const std::string& text) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    // Starting from full counts means a missing or malformed member keeps its maximum instead of
    // dropping to 0.
    RewardBag bag = Full();
    for (const char* m : kMembers) {
        auto it = j.find(m);
        if (it == j.end() || !it->is_object()) continue;
        auto r = it->find("remaining");
        if (r != it->end() && r->is_number_integer()) {
            const auto v = r->get<std::int64_t>();
            // Clamped while still 64-bit, so a huge stored number cannot wrap when narrowed to
            // int; -4 becomes 0 and 5000 becomes 1000.
            bag.Find(m)->remaining = static_cast<int>(std::clamp<std::int64_t>(v, 0, 1000));
        }
    }
    return bag;
}

AdRewardManager& AdRewardManager::GetInstance() {
    auto& slot = Slot();
    if (!slot) slot.reset(new AdRewardManager());
    return *slot;
}

void AdRewardManager::DestroyInstance() {
    Slot().reset();
}

AdRewardManager::AdRewardManager() {
    PreferencesStore& prefs = Services::Prefs();
    const std::string stored = prefs.GetString(kTypesKey, "");
    auto bag = stored.empty() ? std::nullopt : RewardBag::FromJson(stored);
    if (!stored.empty() && !bag) Log::Warn("ads", "reward counts unreadable; every count starts full");
    rewardTypes = bag ? *bag : RewardBag::Full();
    // Without a stored date today's key is used, so the check below finds nothing to refill and
    // the counts just loaded stand.
    lastRewardDate = prefs.GetString(kDateKey, std::to_string(CurrentDateKey()));
    UpdateDailyReset();
    // The full reset wipes the store: start again from it.
    static ScopedConnection on_reset;
    // The connection is static and its handler captures nothing, so it outlives the instance it
    // destroys, and a later construction does not subscribe twice.
    if (!on_reset.Connected()) on_reset = Links().on_full_reset.Add([] { DestroyInstance(); });
}

int AdRewardManager::GetMax(const std::string& t) {
    if (t == "gem" || t == "gold") return 3;
    if (t == "freeGem" || t == "freeGold") return 1;
    return 0;
}

// Year, month and day sit in descending order of weight, so comparing keys as numbers compares
// dates: 20251231 is below 20260101.
std::int64_t AdRewardManager::CurrentDateKey() {
    const LocalTime t = GameLocalNow();
    return static_cast<std::int64_t>(t.year) * 10000 + t.month * 100 + t.day;
}

void AdRewardManager::UpdateDailyReset() {
    const std::int64_t today = CurrentDateKey();
    const auto last = ParseKey(lastRewardDate);
    // Only a later day refills: a clock or zone moved back never does.
    if (last && *last >= today) return;
    // Counts are replaced, not added to: after three days away "gem" is back at 3, not 9.
    rewardTypes = RewardBag::Full();
    lastRewardDate = std::to_string(today);
    Save();
}

bool AdRewardManager::IsRewardEnable(const std::string& t) {
    UpdateDailyReset();
    RewardCount* c = rewardTypes.Find(t);
    return c && c->remaining > 0;
}

int AdRewardManager::GetRemaining(const std::string& t) {
    UpdateDailyReset();
    RewardCount* c = rewardTypes.Find(t);
    return c ? c->remaining : 0;
}

bool AdRewardManager::ReceiveReward(const std::string& t) {
    if (!IsRewardEnable(t)) return false;
    RewardCount* c = rewardTypes.Find(t);
    // A stored count above the maximum is cut first, so a "gem" count of 7 becomes 2 after one
    // claim. Find cannot return null here, because IsRewardEnable has already refused unknown
    // types.
    c->remaining = std::min(c->remaining, GetMax(t)) - 1;
    Save();
    // Flushed before returning true, so the claim is handed to storage before the caller grants
    // the reward.
    Services::Prefs().Flush();
    OnChange.Invoke();
    return true;
}

double AdRewardManager::GetTimeLeft() const {
    const LocalTime t = GameLocalNow();
    const double since_midnight = t.hour * 3600.0 + t.minute * 60.0 + t.second;
    // The zone offset is in whole minutes, so the milliseconds of the UTC instant are also those
    // of local time. At 23:59:30.250 the result is 86400 - 86370 - 0.25 = 29.75.
    const double ms_part =
        static_cast<double>(static_cast<std::int64_t>(TimeSync::GetTime()) % 1000) / 1000.0;
    return std::max(0.0, 86400.0 - since_midnight - ms_part);
}

void AdRewardManager::Save() {
    PreferencesStore& prefs = Services::Prefs();
    prefs.SetString(kTypesKey, rewardTypes.ToJson());
    prefs.SetString(kDateKey, lastRewardDate);
}

}  // namespace wobble
