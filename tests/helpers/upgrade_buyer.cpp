// upgrade_buyer DIR [--check-only]: a game that earns and buys upgrades in a loop on the save in DIR,
// for the kill test. At start it checks the save it finds: the gold equals the start balance plus the
// income recorded minus the prices of every level held, and prints "check ok <levels bought>" or
// "check bad <why>". Then it prints "ready" and buys until killed (or for 30 s at most).
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "economy/GoldManager.h"
#include "economy/UpgradeDefine.h"
#include "economy/UpgradeManager.h"
#include "platform/Services.h"
#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/ChildProcess.h"

using namespace wobble;
using test::ReportToParent;

namespace {

constexpr const char* kIncomeKey = "test.income";
constexpr double kStartGold = 1;
// Prices stay below this so every sum is an exact integer in a double.
constexpr double kPriceCap = 1e9;

double Income() {
    return ParseDouble(Services::Prefs().GetString(kIncomeKey, "0")).value_or(-1);
}

// What every level held has cost, and how many levels that is.
double PaidForLevels(int* levels) {
    double paid = 0;
    *levels = 0;
    for (int type : UpgradeDefine::AR_TYPE()) {
        for (int l = 0; l < UpgradeManager::GetLevel(type); ++l) paid += UpgradeManager::GetPay(type, l);
        *levels += UpgradeManager::GetLevel(type);
    }
    return paid;
}

// The cheapest next level among the bought types and the first one still locked; -1 past the cap.
int Cheapest() {
    int best = -1;
    double best_price = kPriceCap;
    for (int type : UpgradeDefine::AR_TYPE()) {
        const int level = UpgradeManager::GetLevel(type);
        const double price = UpgradeManager::GetPay(type, level);
        if (price <= best_price) {
            best = type;
            best_price = price;
        }
        if (level == 0) break;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: upgrade_buyer DATA_DIR [--check-only]\n");
        return 2;
    }
    std::string error;
    auto store = SqlitePreferencesStore::Open(argv[1], &error);
    if (!store) {
        std::fprintf(stderr, "upgrade_buyer: %s\n", error.c_str());
        return 1;
    }
    FrameLoop loop;
    SystemClock clock;
    ServiceSet set;
    set.prefs = store.get();
    set.loop = &loop;
    set.clock = &clock;
    Services::Install(set);
    GoldManager& wallet = GoldManager::GetInstance();

    int levels = 0;
    const double paid = PaidForLevels(&levels);
    const double want = kStartGold + Income() - paid;
    if (wallet.Gold() == want) {
        ReportToParent("check ok " + std::to_string(levels));
    } else {
        ReportToParent("check bad: gold " + DoubleToRoundTrip(wallet.Gold()) + ", income " +
                       DoubleToRoundTrip(Income()) + " and " + std::to_string(levels) + " levels paid " +
                       DoubleToRoundTrip(paid));
    }
    if (argc > 2) return 0;
    ReportToParent("ready");

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const int type = Cheapest();
        if (type < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Income and its record in one batch; then the purchase the game makes.
        const double price = UpgradeManager::GetPay(type, UpgradeManager::GetLevel(type));
        {
            PreferencesStore::Batch batch(*store);
            wallet.SetGold(wallet.Gold() + price);
            store->SetString(kIncomeKey, DoubleToRoundTrip(Income() + price));
            if (!batch.Commit()) return 1;
        }
        if (!UpgradeManager::Upgrade(type)) return 1;
        loop.Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return 0;
}
