/*
 * Turns frame time into whole seconds and pays production income for them. Update gathers time in
 * acc and passes complete seconds to OnTimer, which credits the wallet and the gold achievement if
 * the current screen earns. GetInstance must be called once before anything is paid, since the
 * constructor subscribes to the frame loop.
 */
#include "economy/GoldTimer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "economy/EconomyLinks.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/Services.h"

namespace wobble {

namespace {
std::unique_ptr<GoldTimer>& Instance() {
    static std::unique_ptr<GoldTimer> instance;
    return instance;
}
}  // namespace

GoldTimer& GoldTimer::GetInstance() {
    auto& instance = Instance();
    if (!instance) instance.reset(new GoldTimer());
    return *instance;
}

void GoldTimer::DestroyInstance() {
    Instance().reset();
}

GoldTimer::GoldTimer() {
    update_ = Services::Loop().AddUpdate([this](float dt_sec) { Update(dt_sec); });
    // Coming back from the background starts counting afresh: that time is not paid.
    pause_ = Services::Loop().OnApplicationPause.Add([this](bool paused) {
        if (!paused) acc = 0;
    });
}

void GoldTimer::Update(float dt_sec) {
    if (!enable) return;
    // Rejects NaN along with zero and negative steps; a NaN would stay in acc.
    if (!(dt_sec > 0)) return;
    acc += std::min(dt_sec, kMaxFrameSec);
    const int n = static_cast<int>(acc);
    if (n >= 1) {
        // The remainder carries over: 0.6 + 0.7 pays 1 second and keeps about 0.3.
        acc -= static_cast<float>(n);
        OnTimer(n);
    }
}

void GoldTimer::OnTimer(int ticks) {
    const std::string scene = links::SceneName();
    // These seconds have already left acc, so time on other screens is dropped, not paid later.
    if (scene != "game" && scene != "ending" && scene != "ending2") return;
    const double amount = UpgradeManager::GetTotalValue(UpgradeManager::kFamilySec) * ticks;
    GoldManager& wallet = GoldManager::GetInstance();
    wallet.SetGold(wallet.Gold() + amount);
    links::AchievementAdd(AchievementMetric::GoldEarned, amount);
}

double TimeGold::ForSeconds(int seconds) {
    return UpgradeManager::GetTotalValue(UpgradeManager::kFamilySec) * seconds;
}

}  // namespace wobble
