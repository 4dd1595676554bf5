#include "app/Boot.h"

#include <cstdio>

#include "economy/GoldManager.h"
#include "economy/GoldTimer.h"
#include "economy/StringUtil.h"
#include "economy/TimeSync.h"
#include "economy/UpgradeManager.h"
#include "platform/DeviceClock.h"
#include "platform/Services.h"
#include "services/FirebaseAnalyticsManager.h"
#include "shell/GameSceneManager.h"

namespace wobble {

void Boot::Start() {
    FirebaseManager::GetInstance().InitializeFirebase();
    GameSceneManager::GetInstance().SetSceneName("init");
    TimeSync::Init();
    GoldManager::GetInstance().Gold();  // a fresh save gets its first gold written
    GoldTimer::GetInstance();
    // Only the economy exists yet: treat the readout as the game screen so production pays.
    GameSceneManager::GetInstance().SetSceneName("game");
}

void Boot::Stop() {
    TimeSync::Shutdown();
    GoldTimer::DestroyInstance();
    GoldManager::DestroyInstance();
}

std::vector<std::string> Boot::DebugLines() const {
    GoldManager& wallet = GoldManager::GetInstance();
    const LocalTime t = CivilFromUtcMs(static_cast<std::int64_t>(TimeSync::GetTime()), 0);
    char date_text[32], time_text[32];
    std::snprintf(date_text, sizeof date_text, "%04d-%02d-%02d", t.year, t.month, t.day);
    std::snprintf(time_text, sizeof time_text, "%02d:%02d:%02d UTC", t.hour, t.minute, t.second);
    return {
        "Wobble Roo",
        "",
        "Gold  " + StringUtil::NumToLongString(wallet.Gold()) + "  (" + StringUtil::ParseMoney(wallet.Gold()) + ")",
        "Gems  " + std::to_string(wallet.Gem()) + "    Keys  " + std::to_string(wallet.Key()),
        "Level  " + std::to_string(UpgradeManager::GetProgress()),
        "Production  " + StringUtil::ParseMoney(UpgradeManager::GetTotalValue(UpgradeManager::kFamilySec)) + " / s",
        "Per tap  " + StringUtil::ParseMoney(UpgradeManager::GetTotalValue(UpgradeManager::kFamilyBall)),
        "Per can  " + StringUtil::ParseMoney(UpgradeManager::GetTotalValue(UpgradeManager::kFamilyQuality)),
        "",
        "Game date  " + std::string(date_text),
        "Game time  " + std::string(time_text),
        TimeSync::IsEnable() ? "Synchronised with the server" : "Waiting for the server time",
        "Frame  " + std::to_string(Services::Loop().FrameCount()),
    };
}

}  // namespace wobble
