#include "economy/GoldManager.h"

#include <algorithm>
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
}

double GoldManager::Gold() {
    if (gold < 0) Load();
    return gold;
}

void GoldManager::SetGold(double value) {
    if (gold < 0) Load();
    if (std::isnan(value)) {
        Log::Error("wallet", "refused a gold value that is not a number");
        return;
    }
    if (std::fabs(value - gold) < 0.000001) return;
    gold_prev = gold;
    gold = std::max(0.0, value);
    Save();
    UpdateGold();
    OnChange.Invoke();
}

bool GoldManager::CanPay(double pay) {
    return pay <= Gold();
}

bool GoldManager::Pay(double pay) {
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
    if (value > old) links::AchievementAdd(AchievementMetric::KeyEarned, static_cast<double>(value) - old);
    gotKeys =
        static_cast<int>(std::clamp<long long>(static_cast<long long>(value) - old, INT32_MIN, INT32_MAX));
    key = std::max(0, value);
    SaveKey();
    OnChangeKey.Invoke();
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
    const std::string text = prefs.GetString(kGoldKey, "");
    if (text.empty()) {
        gold = 1;
        Save();
        return;
    }
    auto parsed = ParseDouble(text);
    if (!parsed || !std::isfinite(*parsed) || *parsed < 0) {
        // Keep the stored text: it may still be recovered by hand, and the next change overwrites it.
        Log::Error("wallet", "stored gold \"" + text + "\" is unreadable; starting from 1 gold");
        gold = 1;
        return;
    }
    gold = *parsed;
}

void GoldManager::Save() {
    Services::Prefs().SetString(kGoldKey, DoubleToRoundTrip(gold));
    Services::Prefs().Flush();
}

void GoldManager::LoadKey() {
    key = std::max(0, Services::Prefs().GetInt(kKeyKey, 0));
}
void GoldManager::SaveKey() {
    Services::Prefs().SetInt(kKeyKey, key);
    Services::Prefs().Flush();
}
void GoldManager::LoadGem() {
    gem = std::max(0, Services::Prefs().GetInt(kGemKey, 0));
}
void GoldManager::SaveGem() {
    Services::Prefs().SetInt(kGemKey, gem);
    Services::Prefs().Flush();
}

void GoldManager::Reload() {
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

int GoldManager::GetReturnKey(int n) {
    const double d = n;
    return static_cast<int>(d * (d + 1) / 2 + 2 * d);
}

int GoldManager::GetTotalKey2(int star) {
    const double s = UpgradeManager::GetSuperValue(UpgradeManager::kSuperKey,
                                                   UpgradeManager::GetLevel(UpgradeManager::kSuperKey));
    const double d = star;
    const double base = std::trunc(d * (d + 1) / 2 + 2 * d);
    return static_cast<int>(std::trunc(base + base * s / 100));
}

int GoldManager::GetTotalKey() {
    return GetTotalKey2(UpgradeManager::GetProgress());
}

void GoldManager::SetCanPile(CanPile* pile) {
    mc_can_pile = pile;
    UpdateCanBG();
}

void GoldManager::UpdateCanBG() {
    if (!mc_can_pile || !links::TutorialMark(GameData::kMarkFirstPremium)) return;
    const int p = UpgradeManager::GetProgress();
    if (p < 3) {
        mc_can_pile->SetVisible(false);
        return;
    }
    mc_can_pile->SetVisible(true);
    mc_can_pile->ShowFrameStopped(p - 2);
}

void GoldManager::StopCounter() {
    tw.Disconnect();
}

void GoldManager::UpdateGold() {
    GoldHud* hud = Links().gold_hud;
    if (!hud) return;
    if (UpgradeManager::GetLevel(UpgradeManager::kBall1) == 0) {
        hud->SetGoldVisible(false);
        return;
    }
    const double balance = Gold();
    if (gold_prev == 0) gold_prev = balance;
    StopCounter();
    if (gold_prev < balance) {
        tw_from = gold_prev;
        tw_to = balance;
        tw_elapsed = 0;
        tw = Services::Loop().AddUpdate([this](float dt_sec) {
            tw_elapsed += dt_sec;
            const double t = std::min(1.0, tw_elapsed / kCounterSeconds);
            DisplayGold(tw_from + (tw_to - tw_from) * t);
            if (t >= 1.0) StopCounter();
        });
    } else {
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
    hud->SetGoldFraction(std::to_string(static_cast<int>(fraction * 100)) + "%");
    if (std::floor(value) != std::floor(prev_value)) {
        if (value <= 10 || prev_value <= 10) UpdateCanBG();
        if (value > prev_value) {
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
