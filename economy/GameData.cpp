/*
 * Reads and writes saved flags, options and fever values straight through the preferences store,
 * caching none of them, so a getter sees whatever was written last. Setters flush right after
 * writing, so there is no separate commit step. SavaCan is the one piece of game logic: it prices
 * a can from the upgrade levels, reports it to missions and achievements, and credits the wallet.
 */
#include "economy/GameData.h"

#include <algorithm>
#include <cmath>

#include "economy/EconomyLinks.h"
#include "economy/GoldManager.h"
#include "economy/TimeSync.h"
#include "economy/UpgradeManager.h"
#include "platform/Services.h"
#include "platform/TextNumbers.h"
#include "services/FirebaseAnalyticsManager.h"

namespace wobble {

bool GameData::IsDoubleEscape = false;
bool GameData::IsUserEscape = false;

namespace {
PreferencesStore& Prefs() {
    return Services::Prefs();
}

void SetIntFlushed(const char* key, int value) {
    Prefs().SetInt(key, value);
    Prefs().Flush();
}
}  // namespace

int GameData::IsClear() {
    // The floor applies on reading only: SetIsClear stores its argument unchanged, so a saved 0
    // comes back as 1.
    return std::max(1, Prefs().GetInt("isClear", 1));
}
void GameData::SetIsClear(int stage) {
    SetIntFlushed("isClear", stage);
}

float GameData::SaveScrollY() {
    return Prefs().GetFloat("SAVE_SCROLL_Y", 0.0f);
}
void GameData::SetSaveScrollY(float y) {
    Prefs().SetFloat("SAVE_SCROLL_Y", y);
    Prefs().Flush();
}

double GameData::TimeFever() {
    auto v = ParseDouble(Prefs().GetString("time_fever", ""));
    return v && std::isfinite(*v) ? *v : 0.0;
}
void GameData::SetTimeFever(double ms) {
    // Kept as text because a float near 1.7e12 ms moves in steps of 131072 ms, over two minutes.
    Prefs().SetString("time_fever", DoubleToRoundTrip(ms));
    Prefs().Flush();
}
void GameData::SaveTimeFever() {
    SetTimeFever(GetTime());
}

int GameData::FeverCount() {
    return Prefs().GetInt("fever_count", 0);
}
void GameData::SetFeverCount(int n) {
    SetIntFlushed("fever_count", n);
}
int GameData::FeverDate() {
    return Prefs().GetInt("fever_date", 0);
}
void GameData::SetFeverDate(int day_of_month) {
    SetIntFlushed("fever_date", day_of_month);
}

bool GameData::OptionMute() {
    return Prefs().GetInt("option_mute", 0) == 1;
}
void GameData::SetOptionMute(bool on) {
    SetIntFlushed("option_mute", on ? 1 : 0);
}
bool GameData::OptionNotifi() {
    return Prefs().GetInt("option_notifi", 0) == 1;
}
void GameData::SetOptionNotifi(bool on) {
    SetIntFlushed("option_notifi", on ? 1 : 0);
}
std::string GameData::OptionLocalizing() {
    return Prefs().GetString("option_localizing", "");
}
void GameData::SetOptionLocalizing(const std::string& code) {
    Prefs().SetString("option_localizing", code);
    Prefs().Flush();
}
void GameData::SaveOption() {
    Prefs().Flush();
}

bool GameData::IsEnable(int index) {
    // The stored sense is inverted: 1 means used, so an absent mark reads as enabled.
    return Prefs().GetInt("newMark_" + std::to_string(index), 0) == 0;
}
void GameData::SaveEnable(int index, bool used) {
    SetIntFlushed(("newMark_" + std::to_string(index)).c_str(), used ? 1 : 0);
}

double GameData::GetTime() {
    return TimeSync::GetTime();
}

double GameData::SavaCan() {
    double amount = UpgradeManager::GetTotalValue(UpgradeManager::kFamilyQuality);
    DailyQuestType counter = DailyQuestType::CanNormal;
    if (links::PetPremium().value_or(false)) {
        const double s = UpgradeManager::GetSuperValue(
            UpgradeManager::kSuperPremium, UpgradeManager::GetLevel(UpgradeManager::kSuperPremium));
        // The bonus percentage goes in before the factor of 5: amount 10 with s = 20 gives (10 +
        // 2) * 5 = 60.
        amount = (amount + amount * s / 100) * 5;
        // The mark makes this happen once, and only up to stage 3. GoldManager::UpdateCanBG leaves
        // the can pile untouched until the same mark is set.
        if (IsClear() <= 3 && !links::TutorialMark(kMarkFirstPremium)) {
            links::SetTutorialMark(kMarkFirstPremium);
            FirebaseAnalyticsManager::Log("firstPremium");
        }
        counter = DailyQuestType::CanPremium;
    }
    links::MissionAdd(counter, 1);
    GoldManager& wallet = GoldManager::GetInstance();
    wallet.SetGold(wallet.Gold() + amount);
    links::AchievementAdd(AchievementMetric::GoldEarned, amount);
    return amount;
}

}  // namespace wobble
