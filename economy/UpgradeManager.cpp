/*
 * Holds the upgrade levels, prices and performs purchases, and works out what the levels yield.
 * EnsureLoad reads the state from the preferences on first use and pulls stored levels back into
 * range. A purchase changes wallet and level inside one preferences batch; if its commit fails,
 * ReloadAfterFailedSave reloads both. Escape ends a run in the same way, trading the progress
 * levels for keys. OnChange tells listeners about a change, and UpdateSec refreshes the production
 * lines of the HUD.
 */
#include "economy/UpgradeManager.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <optional>

#include "economy/EconomyLinks.h"
#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/StringUtil.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/TextNumbers.h"
#include "services/FirebaseAnalyticsManager.h"

namespace wobble {

Event<> UpgradeManager::OnChange;
Event<> UpgradeManager::OnNewSlot;

namespace {

constexpr const char* kDataKey = "UpgradeManager.data";
constexpr const char* kLv20Key = "UpgradeManager.data_lv20";
constexpr const char* kSecRateKey = "UpgradeManager.sec_rate";
constexpr const char* kEscapeCountKey = "count_escape2";
constexpr const char* kEscapeCheckKey = "count_escape2_key";

// sec_rate has its own loaded flag, and LoadSecRate skips the read while it is set; Unload must
// clear both flags or a reload would not read the store again.
struct State {
    bool loaded = false;
    LevelDict levels;
    LevelDict lv20s;
    double sec_rate = 0;
    bool sec_rate_loaded = false;
    ScopedConnection on_reset;
};

State& S() {
    static State state;
    return state;
}

// Fills the "{0}" of a localised pattern.
std::string FillPattern(std::string pattern, const std::string& arg) {
    const auto at = pattern.find("{0}");
    if (at == std::string::npos) return pattern + " " + arg;
    return pattern.replace(at, 3, arg);
}

}  // namespace

// ---- LevelDict ----

int LevelDict::Get(const std::string& key) const {
    // A missing key reads as 0, the same as a stored 0; Has tells the two apart.
    for (const auto& [k, v] : entries_)
        if (k == key) return v;
    return 0;
}

bool LevelDict::Has(const std::string& key) const {
    for (const auto& e : entries_)
        if (e.first == key) return true;
    return false;
}

void LevelDict::Set(const std::string& key, int value) {
    for (auto& e : entries_) {
        if (e.first == key) {
            e.second = value;
            return;
        }
    }
    entries_.emplace_back(key, value);
}

void LevelDict::Erase(const std::string& key) {
    std::erase_if(entries_, [&](const auto& e) { return e.first == key; });
}

// Adds to what is already held, and a key that comes twice keeps its last value.
// "ball1=3;sec1;;=4" sets ball1 to 3 and returns 2: sec1 has no "=", "=4" has no key, and the
// empty piece is not counted.
std::size_t LevelDict::ParseInto(const std::string& text) {
    std::size_t skipped = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view piece(text.data() + start, end - start);
        const std::size_t eq = piece.find('=');
        std::optional<int> value;
        if (eq != std::string_view::npos && eq != 0) value = ParseInt(piece.substr(eq + 1));
        if (value) {
            Set(std::string(piece.substr(0, eq)), *value);
        } else if (!piece.empty()) {
            ++skipped;
        }
        start = end + 1;
    }
    return skipped;
}

// Keys come out in the order they were first set and are not escaped, so a key must not hold ";"
// or "=".
std::string LevelDict::Serialize() const {
    std::string out;
    for (const auto& [k, v] : entries_) {
        if (!out.empty()) out += ';';
        out += k;
        out += '=';
        out += std::to_string(v);
    }
    return out;
}

// ---- loading and saving ----

void UpgradeManager::EnsureLoad() {
    State& s = S();
    // Stands before the early return, so that a lost reset connection is made again even when the
    // levels are already loaded.
    if (!s.on_reset.Connected()) s.on_reset = Links().on_full_reset.Add([] { MemorySuperReset(); });
    if (s.loaded) return;
    s.loaded = true;
    s.levels.Clear();
    s.lv20s.Clear();
    LoadDict(kDataKey, s.levels);
    LoadDict(kLv20Key, s.lv20s);
    LoadSecRate();
    // A doctored save must not crash a purchase (level + 1) or multiply income (steps past level / 20).
    const auto levels = s.levels.Entries();  // a copy: the loop corrects entries
    for (const auto& [key, level] : levels) {
        const int type = UpgradeDefine::TypeOfKey(key);
        if (type < 0) continue;  // not ours to judge; kept as it is
        const int fixed = std::clamp(level, 0, GetMaxLevel(type));
        if (fixed == level) continue;
        Log::Warn("upgrades", "stored level " + std::to_string(level) + " of " + key +
                                  " is out of range; reading it as " + std::to_string(fixed));
        s.levels.Set(key, fixed);
    }
    const auto lv20s = s.lv20s.Entries();
    for (const auto& [key, steps] : lv20s) {
        // Levels are corrected first because they set the limit here: ball1 at level 45 allows 2
        // steps. The levels of unknown keys are not corrected and can be negative, and std::clamp
        // needs an upper bound no lower than its lower one, hence the inner max.
        const int fixed = std::clamp(steps, 0, std::max(0, s.levels.Get(key) / 20));
        if (fixed == steps) continue;
        Log::Warn("upgrades", "stored level-20 steps " + std::to_string(steps) + " of " + key +
                                  " exceed its level; reading them as " + std::to_string(fixed));
        s.lv20s.Set(key, fixed);
    }
}

void UpgradeManager::ReloadAfterFailedSave() {
    GoldManager::GetInstance().Reload();
    // EnsureLoad returns early while loaded is set, so Unload has to come first.
    Unload();
    EnsureLoad();
    UpdateSec();
    OnChange.Invoke();
}

void UpgradeManager::Unload() {
    State& s = S();
    s.loaded = false;
    s.sec_rate_loaded = false;
    s.sec_rate = 0;
    s.levels.Clear();
    s.lv20s.Clear();
    s.on_reset.Disconnect();
}

void UpgradeManager::LoadDict(const std::string& prefs_key, LevelDict& dest) {
    PreferencesStore& prefs = Services::Prefs();
    const PreferencesStore::Kind kind = prefs.KindOf(prefs_key);
    if (kind != PreferencesStore::Kind::None && kind != PreferencesStore::Kind::String) {
        Log::Error("upgrades", "stored " + prefs_key + " is not text; reading it as empty");
        return;
    }
    const std::string text = prefs.GetString(prefs_key, "");
    if (text.empty()) return;
    const std::size_t skipped = dest.ParseInto(text);
    if (skipped > 0) {
        Log::Warn("upgrades", "skipped " + std::to_string(skipped) + " unreadable pieces of " + prefs_key);
    }
}

void UpgradeManager::SaveDict(const std::string& prefs_key, const LevelDict& src) {
    Services::Prefs().SetString(prefs_key, src.Serialize());
}

void UpgradeManager::Save() {
    // Without this, a save before the first read would write empty tables over the stored ones.
    EnsureLoad();
    // Upgrade, SuperUpgrade and Escape already have a batch open when they call this, and they
    // judge success by their own Commit, not by this one.
    PreferencesStore::Batch batch(Services::Prefs());
    SaveDict(kDataKey, S().levels);
    SaveDict(kLv20Key, S().lv20s);
    batch.Commit();  // a failure is logged; the levels stay in memory and are saved with the next change
    Services::Prefs().Flush();
}

void UpgradeManager::LoadSecRate() {
    State& s = S();
    if (s.sec_rate_loaded) return;
    const std::string text = Services::Prefs().GetString(kSecRateKey, "");
    if (Services::Prefs().KindOf(kSecRateKey) > PreferencesStore::Kind::None && text.empty()) {
        Log::Warn("upgrades", "stored sec rate is not text; reading it as 0");
    }
    auto value = ParseDouble(text);
    if (!text.empty() && (!value || !std::isfinite(*value) || *value < 0)) {
        Log::Warn("upgrades",
                  "stored sec rate \"" + text + "\" is unreadable or out of range; reading it as 0");
    }
    s.sec_rate = value && std::isfinite(*value) && *value > 0 ? *value : 0.0;
    s.sec_rate_loaded = true;
}

void UpgradeManager::SaveSecRate() {
    Services::Prefs().SetString(kSecRateKey, DoubleToRoundTrip(S().sec_rate));
    Services::Prefs().Flush();
}

// ---- levels and formulas ----

int UpgradeManager::GetLevel(int type) {
    const std::string& key = TypeToString(type);
    if (key.empty()) return 0;
    EnsureLoad();
    return S().levels.Get(key);
}

int UpgradeManager::GetLv20(int type) {
    const std::string& key = TypeToString(type);
    if (key.empty()) return 0;
    EnsureLoad();
    return S().lv20s.Get(key);
}

// The limit is the level at which buying stops, so the last payable price is the one at limit - 1.
// Rising super prices must fit an int because SuperUpgrade casts them: kSuperFactory costs about
// 2.13 billion at level 297 and is past INT_MAX at 298, so its limit is 298. Progress prices only
// have to stay finite. Ids without a key, and kSecRate, get 0.
int UpgradeManager::GetMaxLevel(int type) {
    static const std::array<int, 107> table = [] {
        std::array<int, 107> max{};
        // The first level whose price is past `limit`, found by halving (prices rise with the level).
        auto first_past = [](auto price, double limit) {
            int lo = 0, hi = INT_MAX - 1;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                // Written as a negated <= so that a NaN price counts as past the limit. The answer
                // stays within lo..hi throughout and is found where the two meet.
                if (!(price(mid) <= limit)) {
                    hi = mid;
                } else {
                    lo = mid + 1;
                }
            }
            return lo;
        };
        for (int t = 0; t < static_cast<int>(max.size()); ++t) {
            if (UpgradeDefine::TypeToString(t).empty() || t == kSecRate) continue;
            if (t == kKey || t == kSuperAgg || t == kSuperKey) {
                max[t] = INT_MAX - 1;  // a fixed price: only level + 1 must stay an int
            } else if (t >= kSuperAgg) {
                max[t] = first_past([t](int l) { return GetSuperPay(t, l); }, static_cast<double>(INT_MAX));
            } else {
                max[t] = first_past([t](int l) { return GetPay(t, l); }, DBL_MAX);
            }
        }
        return max;
    }();
    if (type < 0 || type >= static_cast<int>(table.size())) return 0;
    return table[type];
}

double UpgradeManager::GetPay(int type, int level) {
    if (type == kKey) return kKeyPrice;
    const int i = UpgradeDefine::ProgressIndex(type);
    // The level is the one held now, so level 0 gives the price of the first purchase. ball2
    // starts at 250; at level 2 that is 250 * 1.21 = 302.5, rounded up to 303.
    if (i >= 0) return std::max(std::ceil(UpgradeDefine::CONFIG_PAY()[i] * std::pow(1.1, level)), 1.0);
    return static_cast<double>(std::max(level, 1));
}

double UpgradeManager::GetValue(int type, int level) {
    // Each level-20 step doubles the value: 3 steps give a factor of 8. The steps are the ones
    // held now, whatever level is passed in.
    const double m = std::ldexp(1.0, GetLv20(type));
    const double L = level;
    switch (type) {
        case kQuality1:
            return std::max(L * 10 * m, 1.0);
        case kBall1:
            return L * 0.10001 * m + 0.1;
        case kSec1:
            return m * L;
        case kSecRate:
            return GetSecRate();
        default:
            break;
    }
    const int i = UpgradeDefine::ProgressIndex(type);
    // Tier 1 sits at positions 0 to 2 with a base value of -1 and is handled above. ball2 at level
    // 5 without steps gives b = 50 and 50 * 60 / 500 = 6; quality2 at level 1 gives 200 * 60 / 10
    // = 1200.
    if (i >= 3) {
        const double b = UpgradeDefine::CONFIG_VALUE()[i] * L;
        switch (i % 3) {
            case 0:
                return m * (b * 60 / 500);
            case 1:
                return m * b;
            default:
                return m * (b * 60 / 10);
        }
    }
    return m * L;
}

double UpgradeManager::GetTotalValue(int family) {
    double sum = 0;
    auto add = [&sum](const auto& types) {
        // Level 0 is not skipped: ball1 still gives 0.1 and quality1 gives 1.
        for (int t : types) sum += GetValue(t, GetLevel(t));
    };
    switch (family) {
        case kFamilyQuality:
            add(UpgradeDefine::AR_TYPE_QUALITY());
            break;
        case kFamilyBall:
            add(UpgradeDefine::AR_TYPE_BALL());
            break;
        case kFamilySec:
            add(UpgradeDefine::AR_TYPE_SEC());
            sum += GetSecRate();
            break;
        default:
            return 0;
    }
    return links::BoostActive() ? sum + sum : sum;
}

int UpgradeManager::GetProgress() {
    const auto& order = UpgradeDefine::AR_TYPE();
    // Stops at the first type without a level, so types owned beyond such a gap do not count.
    for (int i = 0; i < UpgradeDefine::kCount; ++i)
        if (GetLevel(order[i]) == 0) return i;
    return UpgradeDefine::kCount;
}

bool UpgradeManager::UpgradeAble() {
    for (int t : UpgradeDefine::AR_TYPE())
        if (GetLevel(t) == 0) return GoldManager::GetInstance().Gold() >= GetPay(t, 0);
    return false;
}

std::string UpgradeManager::FlurryActionNameBugFix(const std::string& key) {
    if (key == "ball1") return "ball";
    if (key == "sec1") return "sec";
    if (key == "quality1") return "quality";
    return key;
}

bool UpgradeManager::Upgrade(int type) {
    if (type == kSecRate) {
        // The total already contains the old rate: with rate 10, sec types giving 5 and no boost,
        // the new rate is 10 + 15 = 25.
        EnsureLoad();
        // Held finite: "inf" saved would read back as unreadable, and the next start would lose it all.
        S().sec_rate = std::min(S().sec_rate + GetTotalValue(kFamilySec), DBL_MAX);
        SaveSecRate();
        UpdateSec();
        OnChange.Invoke();
        return true;
    }
    const std::string& key = TypeToString(type);
    if (key.empty()) return false;
    const int level = GetLevel(type);
    if (level >= GetMaxLevel(type)) return false;
    GoldManager& wallet = GoldManager::GetInstance();
    wallet.SavePending();  // the batch must not carry (and lose) an unrelated change
    {
        PreferencesStore::Batch batch(Services::Prefs());
        if (!wallet.Pay(GetPay(type, level))) return false;
        S().levels.Set(key, level + 1);
        Save();
        // Inside the batch, so the key given for a first level is saved or lost together with the
        // purchase.
        if (level == 0 && GameData::IsClear() > 3) wallet.AddKey(1);
        // By now the wallet and the level in memory have both changed, so a failed commit must
        // reload both.
        if (!batch.Commit()) {
            ReloadAfterFailedSave();
            return false;
        }
    }
    FirebaseAnalyticsManager::Log("shop-" + FlurryActionNameBugFix(key));
    UpdateSec();
    OnChange.Invoke();
    if (level > 0) return true;
    OnNewSlot.Invoke();
    return true;
}

bool UpgradeManager::Upgrade20(int type) {
    const std::string& key = TypeToString(type);
    if (key.empty()) return false;
    const int level = GetLevel(type);
    const int steps = GetLv20(type);
    // One step per full 20 levels: level 45 with 1 step allows a second, and a third needs level
    // 60.
    if (level < 20 || steps >= level / 20) return false;
    S().lv20s.Set(key, steps + 1);
    Save();
    UpdateSec();
    OnChange.Invoke();
    return true;
}

// ---- super upgrades ----

double UpgradeManager::GetSuperValue(int type, int level) {
    switch (type) {
        case kSuperAgg:
            return level <= 0 ? 60 : 100;
        case kSuperFactory:
        case kSuperSale:
        case kSuperBall:
        case kSuperPremium:
            return 5.0 * level;
        case kSuperKey:
        case kSuperSec:
            return 10.0 * level;
        default:
            return 0;
    }
}

double UpgradeManager::GetSuperPay(int type, int level) {
    switch (type) {
        case kSuperAgg:
            return 20;
        case kSuperKey:
            return 500;
        case kSuperFactory:
        case kSuperSale:
        case kSuperBall:
        case kSuperSec:
        case kSuperPremium:
            // Rounding up makes early levels share a price: level 0 costs 1, levels 1 to 9 cost 2
            // and level 10 costs 3.
            return std::ceil(1 * std::pow(1.075, level));
        default:
            return std::ceil(10 * std::pow(1.15, level));
    }
}

namespace {
// The currency a super upgrade is paid in.
int SuperCurrency(int type) {
    GoldManager& wallet = GoldManager::GetInstance();
    return type == UpgradeManager::kSuperKey ? wallet.Gem() : wallet.Key();
}
}  // namespace

bool UpgradeManager::SuperUpgradeAble(int type) {
    if (TypeToString(type).empty()) return false;
    // For a super upgrade with a rising price the answer is false at the level limit, because the
    // price there is above INT_MAX, more than the int from SuperCurrency can hold.
    return GetSuperPay(type, GetLevel(type)) <= SuperCurrency(type);
}

bool UpgradeManager::SuperUpgrade(int type) {
    const std::string& key = TypeToString(type);
    if (key.empty()) return false;
    const int level = GetLevel(type);
    if (level >= GetMaxLevel(type)) return false;
    const double price = GetSuperPay(type, level);
    if (price > SuperCurrency(type)) return false;
    GoldManager& wallet = GoldManager::GetInstance();
    // The cast cannot overflow: the price is at most the balance just checked, which is an int.
    const int cost = static_cast<int>(price);
    wallet.SavePending();
    {
        PreferencesStore::Batch batch(Services::Prefs());
        if (type == kSuperKey) {
            wallet.AddGem(-cost);
        } else {
            wallet.AddKey(-cost);
        }
        S().levels.Set(key, level + 1);
        Save();
        if (!batch.Commit()) {
            ReloadAfterFailedSave();
            return false;
        }
    }
    FirebaseAnalyticsManager::Log("shop-" + key);
    OnChange.Invoke();
    return true;
}

double UpgradeManager::GetSecRate() {
    EnsureLoad();
    return S().sec_rate;
}

void UpgradeManager::UpdateSec() {
    ProductionHud* hud = Links().production_hud;
    if (!hud) return;
    auto line = [&](int family, int tier1, const char* pattern, double amount) {
        // A line stays hidden until the family's tier-1 type has a level, though the total may
        // already be above 0.
        if (GetLevel(tier1) == 0) {
            hud->SetProductionLine(family, false, "");
            return;
        }
        hud->SetProductionLine(family, true,
                               FillPattern(links::Localize(pattern), StringUtil::ParseMoney(amount)));
    };
    line(kFamilySec, kSec1, "slotshop_sec", GetTotalValue(kFamilySec));
    line(kFamilyBall, kBall1, "slotshop_ball", GetTotalValue(kFamilyBall));
    double q = GetTotalValue(kFamilyQuality);
    if (links::PetPremium().value_or(false)) {
        // Five times the amount, plus 5 percent of that for each kSuperPremium level: q = 100 at
        // level 2 gives 500 + 50 = 550.
        q = q * 5 + q * 5 * (GetLevel(kSuperPremium) * 5.0 / 100);
    }
    line(kFamilyQuality, kQuality1, "slotshop_q", q);
}

// ---- escape ----

bool UpgradeManager::CheckEscape() {
    if (GetProgress() < kLimitEscape) {
        links::ShowLockNotice("Unlock at Level " + std::to_string(kLimitEscape));
        return false;
    }
    return true;
}

void UpgradeManager::Escape() {
    if (GetProgress() < kLimitEscape) return;
    // Read first, while the levels and gold are still those of the ending run.
    std::int64_t k = GoldManager::GetTotalKey();
    const bool doubled = GameData::IsDoubleEscape;
    GameData::IsDoubleEscape = false;
    GoldManager& wallet = GoldManager::GetInstance();
    wallet.SavePending();
    PreferencesStore& prefs = Services::Prefs();
    PreferencesStore::Batch batch(prefs);
    // The double's gems go in the same save as the keys and the reset: a kill keeps all of it or none.
    if (doubled && wallet.Gem() >= kDoubleEscapeGems) {
        wallet.AddGem(-kDoubleEscapeGems);
        k += k;
    } else if (doubled) {
        Log::Warn("upgrades", "the doubled escape found too few gems; it pays single keys");
    }
    wallet.AddKey(k);
    ResetMemory();
    // ResetMemory erases the progress levels, so the two that the new run starts with have to be
    // set after it.
    S().levels.Set("ball1", 1);
    S().levels.Set("sec1", 1);
    wallet.SetGold(1);
    GameData::SetSaveScrollY(0);
    if (Links().apply_upgrade_scroll) Links().apply_upgrade_scroll(0);
    // ResetMemory has saved already, but without ball1 and sec1.
    Save();

    const int count = prefs.GetInt(kEscapeCountKey, 0);
    // The check value is the count XORed with kEscapeCheck. A missing check is accepted; if the
    // two disagree, both stay as they are and this escape is not counted.
    const bool matches =
        !prefs.HasKey(kEscapeCheckKey) || prefs.GetInt(kEscapeCheckKey, 0) == (count ^ kEscapeCheck);
    if (matches && count < INT_MAX) {
        prefs.SetInt(kEscapeCountKey, count + 1);
        prefs.SetInt(kEscapeCheckKey, (count + 1) ^ kEscapeCheck);
    }
    if (!batch.Commit()) {
        Log::Error("upgrades", "the escape could not be saved; the run goes on as it was");
        // The flag was cleared at the start, so it is put back here and the next try can still be
        // doubled.
        GameData::IsDoubleEscape = doubled;
        ReloadAfterFailedSave();
        return;
    }
    prefs.Flush();
    OnChange.Invoke();
}

void UpgradeManager::ResetMemory() {
    EnsureLoad();
    State& s = S();
    // Only the progress types are erased; kKey and the super levels outlive an escape, and
    // MemorySuperReset removes those.
    for (int t : UpgradeDefine::AR_TYPE()) s.levels.Erase(TypeToString(t));
    s.lv20s.Clear();
    s.sec_rate = 0;
    s.sec_rate_loaded = true;
    SaveSecRate();
    Save();
    OnChange.Invoke();
}

void UpgradeManager::MemorySuperReset() {
    EnsureLoad();
    for (int t :
         {kKey, kSuperAgg, kSuperFactory, kSuperSale, kSuperKey, kSuperBall, kSuperSec, kSuperPremium})
        S().levels.Erase(TypeToString(t));
    // Comes last because its Save also writes out the erasures made above.
    ResetMemory();
}

}  // namespace wobble
