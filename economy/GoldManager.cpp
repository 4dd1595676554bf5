/*
 * Holds the player's gold, keys and gems, loading each from the store on first use and writing
 * changes back. A gold change flows through SetGold: it is checked, saved now or on the next
 * frame, shown on the HUD by UpdateGold, and then announced through OnChange. Keys and gems take a
 * shorter path that saves every change at once. A negative cached value means "not loaded yet", so
 * real balances must never go below 0. The frame loop drives both the delayed save and the rolling
 * gold counter.
 */
#include "economy/GoldManager.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>

#include "economy/GameData.h"
#include "economy/StringUtil.h"
#include "economy/UpgradeManager.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/TextNumbers.h"

namespace wobble {

namespace {
constexpr const char* kGoldKey = "GoldManager.gold";
constexpr const char* kKeyKey = "GoldManager.key";
constexpr const char* kGemKey = "GoldManager.gem";

std::unique_ptr<GoldManager>& Instance() {
    static std::unique_ptr<GoldManager> instance;
    return instance;
}
}  // namespace

GoldManager& GoldManager::GetInstance() {
    auto& instance = Instance();
    if (!instance) instance.reset(new GoldManager());
    return *instance;
}

void GoldManager::DestroyInstance() {
    Instance().reset();
}

GoldManager::GoldManager() {
    on_reset_ = Links().on_full_reset.Add([this] { Reload(); });
    on_upgrade_change_ = UpgradeManager::OnChange.Add([this] { UpdateCanBG(); });
    save_update_ = Services::Loop().AddUpdate([this](float) {
        // The frame check keeps this from writing a second time in a frame that already saved; the
        // pending change goes out on a later frame.
        if (save_pending_ && Services::Loop().FrameCount() != saved_frame_) Save();
    });
    save_on_pause_ = Services::Loop().OnApplicationPause.Add([this](bool paused) {
        if (paused) SavePending();
    });
}

GoldManager::~GoldManager() {
    SavePending();
}

double GoldManager::Gold() {
    if (gold < 0) Load();
    return gold;
}

void GoldManager::SetGold(double value) {
    if (gold < 0) Load();
    // NaN has to be stopped here: clamp passes it through, and the difference test below is false
    // for it, so it would become the balance.
    if (std::isnan(value)) {
        Log::Error("wallet", "refused a gold value that is not a number");
        return;
    }
    // Infinity would be saved as text no start can read back, and the wallet would restart at 1.
    value = std::clamp(value, 0.0, DBL_MAX) + 0.0;  // + 0.0: never a "-0"
    // Near-equal values cause no save and no event. This includes sums lost to rounding: at 2^53
    // gold, adding 1 gives the same double and nothing happens.
    if (std::fabs(value - gold) < 0.000001) return;
    // The old balance becomes the starting point of the counter animation, so it must be taken
    // before gold is overwritten. OnChange comes last, when listeners can already read the new
    // balance.
    gold_prev = gold;
    gold = value;
    SaveSoon();
    UpdateGold();
    OnChange.Invoke();
}

void GoldManager::SaveSoon() {
    // The first change of a frame is written at once and later ones wait. Inside a batch nothing
    // waits, so the write is made while the batch is still open.
    if (Services::Prefs().InBatch() || Services::Loop().FrameCount() != saved_frame_) {
        Save();
        return;
    }
    save_pending_ = true;  // the next frame's update writes it
}

void GoldManager::SavePending() {
    if (save_pending_) Save();
}

bool GoldManager::CanPay(double pay) {
    return pay <= Gold();
}

bool GoldManager::Pay(double pay) {
    // Written as a negated <= so that a NaN price is refused as well; pay > Gold() would let it
    // through.
    if (!(pay <= Gold())) return false;
    SetGold(Gold() - pay);
    return true;
}

int GoldManager::Key() {
    if (key < 0) LoadKey();
    return key;
}

void GoldManager::SetKey(int value) {
    const int old = Key();
    if (value == old) return;
    // The difference is taken in double, and in 64 bits below, because subtracting two ints could
    // overflow. Only rises reach the achievement; spending keys leaves it alone.
    if (value > old) links::AchievementAdd(AchievementMetric::KeyEarned, static_cast<double>(value) - old);
    gotKeys =
        static_cast<int>(std::clamp<long long>(static_cast<long long>(value) - old, INT32_MIN, INT32_MAX));
    key = std::max(0, value);
    SaveKey();
    OnChangeKey.Invoke();
}

void GoldManager::AddKey(std::int64_t amount) {
    // The sum is made in 64 bits and clamped before the cast: 2147483600 keys plus 100 stops at
    // 2147483647 instead of turning negative.
    SetKey(static_cast<int>(std::clamp<std::int64_t>(Key() + amount, 0, INT_MAX)));
}

void GoldManager::AddGem(std::int64_t amount) {
    SetGem(static_cast<int>(std::clamp<std::int64_t>(Gem() + amount, 0, INT_MAX)));
}

int GoldManager::Gem() {
    if (gem < 0) LoadGem();
    return gem;
}

void GoldManager::SetGem(int value) {
    if (value == Gem()) return;
    gem = std::max(0, value);
    SaveGem();
    OnChangeGem.Invoke();
}

void GoldManager::Load() {
    PreferencesStore& prefs = Services::Prefs();
    const PreferencesStore::Kind kind = prefs.KindOf(kGoldKey);
    const std::string text = prefs.GetString(kGoldKey, "");
    if (kind != PreferencesStore::Kind::None && kind != PreferencesStore::Kind::String) {
        // Kept as it is, like unreadable text: the next change overwrites it.
        Log::Error("wallet", "stored gold is not text; starting from 1 gold");
        gold = 1;
        return;
    }
    if (text.empty()) {
        gold = 1;
        // Once a run, and not one of the frame's writes: a change in the same frame still goes at once.
        prefs.SetString(kGoldKey, "1");
        prefs.Flush();
        return;
    }
    auto parsed = ParseDouble(text);
    if (!parsed || std::isnan(*parsed)) {
        // Keep the stored text: it may still be recovered by hand, and the next change overwrites it.
        Log::Error("wallet", "stored gold \"" + text + "\" is unreadable; starting from 1 gold");
        gold = 1;
        return;
    }
    gold = std::clamp(*parsed, 0.0, DBL_MAX) + 0.0;  // + 0.0: a stored "-0" is plain 0
    // A stored "-0" compares equal to 0, so it is normalised without a warning; a stored "-5"
    // becomes 0 and is logged.
    if (gold != *parsed) {
        Log::Warn("wallet",
                  "stored gold \"" + text + "\" is out of range; reading it as " + DoubleToRoundTrip(gold));
    }
}

void GoldManager::Save() {
    // The key and the text keep their storage between saves: a save once a second allocates nothing.
    static const std::string key(kGoldKey);
    // Without a format argument to_chars writes the shortest text that reads back as the same
    // double, at most 24 characters, so the buffer has ample room.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, gold);
    if (std::isfinite(gold) && res.ec == std::errc()) {
        save_text_.assign(buf, res.ptr);
    } else {
        save_text_ = DoubleToRoundTrip(gold);
    }
    Services::Prefs().SetString(key, save_text_);
    Services::Prefs().Flush();
    // Recorded for every save, whoever asked for it, so a further change in this frame outside a
    // batch is deferred.
    saved_frame_ = Services::Loop().FrameCount();
    save_pending_ = false;
}

namespace {
// A count of keys or gems: absent is 0; a negative count or another kind is logged and read as 0.
int LoadCount(const char* prefs_key) {
    PreferencesStore& prefs = Services::Prefs();
    const PreferencesStore::Kind kind = prefs.KindOf(prefs_key);
    if (kind == PreferencesStore::Kind::None) return 0;
    const int v = prefs.GetInt(prefs_key, 0);
    if (kind != PreferencesStore::Kind::Int || v < 0) {
        Log::Warn("wallet",
                  std::string("stored ") + prefs_key + " is not a count of 0 or more; reading it as 0");
        return 0;
    }
    return v;
}
}  // namespace

void GoldManager::LoadKey() {
    key = LoadCount(kKeyKey);
}
void GoldManager::SaveKey() {
    Services::Prefs().SetInt(kKeyKey, key);
    Services::Prefs().Flush();
}
void GoldManager::LoadGem() {
    gem = LoadCount(kGemKey);
}
void GoldManager::SaveGem() {
    Services::Prefs().SetInt(kGemKey, gem);
    Services::Prefs().Flush();
}

void GoldManager::Reload() {
    save_pending_ = false;  // what it held is read again from the store, or was wiped by a reset
    // All three values are reloaded before any event is raised, so a listener to one of them never
    // reads a stale value of another. With gold_prev at 0, UpdateGold shows the balance directly
    // instead of rolling up to it.
    gold = -1;
    key = -1;
    gem = -1;
    gold_prev = 0;
    Load();
    LoadKey();
    LoadGem();
    UpdateGold();
    UpdateCanBG();
    OnChange.Invoke();
    OnChangeKey.Invoke();
    OnChangeGem.Invoke();
}

namespace {
// Truncates toward zero and holds the result within the int range (a cast out of it is undefined).
int SaturatingInt(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(
        std::clamp(std::trunc(v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
}  // namespace

int GoldManager::GetReturnKey(int n) {
    // Computed in double because n * (n + 1) overflows an int from n = 46341 on. For n = 3 the
    // result is 6 + 6 = 12.
    const double d = n;
    return SaturatingInt(d * (d + 1) / 2 + 2 * d);
}

int GoldManager::GetTotalKey2(int star) {
    const double s = UpgradeManager::GetSuperValue(UpgradeManager::kSuperKey,
                                                   UpgradeManager::GetLevel(UpgradeManager::kSuperKey));
    const double d = star;
    const double base = std::trunc(d * (d + 1) / 2 + 2 * d);
    // The bonus is added before the fraction is cut: 4 stars give a base of 18, and with s = 25
    // the sum 22.5 returns 22.
    return SaturatingInt(base + base * s / 100);
}

int GoldManager::GetTotalKey() {
    return GetTotalKey2(UpgradeManager::GetProgress());
}

void GoldManager::SetCanPile(CanPile* pile) {
    mc_can_pile = pile;
    UpdateCanBG();
}

void GoldManager::UpdateCanBG() {
    // Without a pile or the first-premium mark the pile keeps its present state; it is not hidden
    // here.
    if (!mc_can_pile || !links::TutorialMark(GameData::kMarkFirstPremium)) return;
    const int p = UpgradeManager::GetProgress();
    if (p < 3) {
        mc_can_pile->SetVisible(false);
        return;
    }
    mc_can_pile->SetVisible(true);
    // Frames start at 1 for progress 3, so progress 5 shows frame 3.
    mc_can_pile->ShowFrameStopped(p - 2);
}

void GoldManager::StopCounter() {
    // Only the flag is cleared; the frame subscription stays connected and idles until the next
    // rise.
    tw_running = false;
}

void GoldManager::UpdateGold() {
    GoldHud* hud = Links().gold_hud;
    if (!hud) return;
    if (UpgradeManager::GetLevel(UpgradeManager::kBall1) == 0) {
        hud->SetGoldVisible(false);
        return;
    }
    const double balance = Gold();
    // A previous balance of 0 counts as "no starting point", so the first display, or a rise from
    // exactly 0, appears at once without rolling.
    if (gold_prev == 0) gold_prev = balance;
    StopCounter();
    if (gold_prev < balance) {
        tw_from = gold_prev;
        tw_to = balance;
        tw_elapsed = 0;
        tw_running = true;
        // Subscribed once and kept: the counter restarts every second while gold ticks in.
        if (!tw.Connected() || tw_loop_ != &Services::Loop()) {
            tw_loop_ = &Services::Loop();
            tw = Services::Loop().AddUpdate([this](float dt_sec) {
                if (!tw_running) return;
                tw_elapsed += dt_sec;
                const double t = std::min(1.0, tw_elapsed / kCounterSeconds);
                // Linear in time: going from 100 to 300, the counter shows 150 after a quarter of
                // a second. The cap on t makes the last step land on the target.
                DisplayGold(tw_from + (tw_to - tw_from) * t);
                if (t >= 1.0) StopCounter();
            });
        }
    } else {
        // Spending is not animated; a lower or equal balance is shown immediately.
        DisplayGold(balance);
        gold_prev = balance;
    }
    hud->SetGoldVisible(true);
}

void GoldManager::DisplayGold(double value) {
    GoldHud* hud = Links().gold_hud;
    if (!hud) return;
    gold_detail = value;
    const std::string long_text = StringUtil::NumToLongString(value);
    hud->SetLongGold(long_text);
    hud->SetShortGold(StringUtil::ParseMoney(value));
    const double fraction = value - std::floor(value);
    // Cut, not rounded, so the text never reaches 100%: 12.5 gold shows "50%".
    hud->SetGoldFraction(std::to_string(static_cast<int>(fraction * 100)) + "%");
    if (std::floor(value) != std::floor(prev_value)) {
        if (value <= 10 || prev_value <= 10) UpdateCanBG();
        if (value > prev_value) {
            // The length includes the comma: "999" has 3 characters and plays the single sound,
            // "1,000" has 5 and starts the loop.
            if (long_text.size() < 5) {
                links::PlaySound("sound_can", 0.3f, false);
            } else {
                links::PlayCandropLoop();
            }
        }
    }
    prev_value = value;
}

}  // namespace wobble
