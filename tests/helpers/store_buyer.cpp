// store_buyer DIR SERVICE_URL [--check-only]: a game that buys the 500-gem pack from the desktop store
// on the save in DIR, for the kill test. At start it checks the save it finds: 0 gems and no ad removal,
// or 500 gems, the ad removal and one granted order; it prints "check ok <gems> <granted orders>" or
// "check bad <why>". Then it prints "ready", connects, waits for the store's open orders, buys once
// while it has no gems, prints "has <gems>" on every change and runs until killed (30 s at most).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "economy/GoldManager.h"
#include "monetisation/IAPManager.h"
#include "monetisation/InAppUtil.h"
#include "platform/CurlHttpClient.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/SimStore.h"
#include "platform/SqlitePreferencesStore.h"
#include "tests/support/ChildProcess.h"

using namespace wobble;
using test::ReportToParent;

namespace {

int GrantedCount(const std::string& list) {
    if (list.empty()) return 0;
    int n = 1;
    for (char c : list) n += c == '|';
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: store_buyer DATA_DIR SERVICE_URL [--check-only]\n");
        return 2;
    }
    Log::SetQuiet(true);
    std::string error;
    auto prefs = SqlitePreferencesStore::Open(argv[1], &error);
    if (!prefs) {
        std::fprintf(stderr, "store_buyer: %s\n", error.c_str());
        return 1;
    }
    FrameLoop loop;
    SystemClock clock;
    CurlHttpClient http;
    SimScenario sim;
    SimScenario::Parse(R"({"store": {"sheet": "auto-buy"}})", &sim, &error);
    SimStore store(argv[2], std::string(argv[1]) + "/store.jsonl", http, loop, clock, sim);
    ServiceSet set;
    set.prefs = prefs.get();
    set.loop = &loop;
    set.clock = &clock;
    set.http = &http;
    set.store = &store;
    set.sim = &sim;
    Services::Install(set);

    const int gems = GoldManager::GetInstance().Gem();
    const int removed = prefs->GetInt("ad_removed");
    const int granted = GrantedCount(prefs->GetString(IAPManager::PREFS_GRANTED));
    const bool ok =
        (gems == 0 && removed == 0 && granted == 0) || (gems == 500 && removed == 1 && granted == 1);
    ReportToParent((ok ? "check ok " : "check bad ") + std::to_string(gems) + " " + std::to_string(granted) +
                   (ok ? "" : " ad_removed " + std::to_string(removed)));
    if (argc > 3) return 0;
    ReportToParent("ready");

    // The second change after connecting is the store's answer about open orders.
    IAPManager& iap = IAPManager::GetInstance();
    int changes = 0;
    ScopedConnection counting = iap.OnChanged.Add([&] { ++changes; });
    ScopedConnection reporting = GoldManager::GetInstance().OnChangeGem.Add(
        [] { ReportToParent("has " + std::to_string(GoldManager::GetInstance().Gem())); });
    IAPManager::Init();
    bool bought = false;
    const std::string pack = InAppUtil::ProductId(".gem500");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        http.Poll();
        loop.Step(1.0 / 60);
        if (!bought && iap.IsReady() && changes >= 2 && GoldManager::GetInstance().Gem() == 0) {
            bought = true;
            iap.Purchase(pack);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return 0;
}
