// The first purchases of a new player on the upgrade screen, with its help pages, then production.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

TEST(UpgradeRun, FirstThreeUpgradesThroughTheHelpPagesThenGoldPerSecond) {
    const std::string dir = test::MakeTempDir("upgrades");
    const std::string data = dir + "/data";
    std::ofstream(dir + "/seed.json")
        << R"({"isClear": 2, "firstName": "Pip", "petName": "Pip", "GoldManager.gold": "20"})";
    // Canvas positions: the upgrades button, the first three rows' price buttons, a help page's OK, the
    // screen's close button.
    std::ofstream(dir + "/buy.script") << "at 20 tap 204 916\n"
                                          "at 60 tap 490 325\nat 110 tap 320 853\n"
                                          "at 140 tap 490 497\nat 190 tap 320 853\n"
                                          "at 220 tap 490 670\nat 270 tap 320 853\n"
                                          "at 300 tap 580 126\n";
    test::ChildProcess game({std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo", "--headless", "--fast",
                             "--frames", "480", "--scene", "SceneGame", "--data-dir", data, "--seed",
                             dir + "/seed.json", "--script", dir + "/buy.script", "--service-url",
                             "http://127.0.0.1:9"});
    ASSERT_EQ(game.Wait(120), 0);
    std::ifstream in(data + "/analytics.jsonl");
    std::stringstream events;
    events << in.rdbuf();
    for (const char* e : {"\"game-shop\"", "\"shop-ball\"", "\"shop-sec\"", "\"shop-quality\""})
        EXPECT_NE(events.str().find(e), std::string::npos) << e;
    std::string error;
    auto store = SqlitePreferencesStore::Open(data, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->GetString("UpgradeManager.data"), "ball1=1;sec1=1;quality1=1");
    // 20 - 1 - 4 - 10 leaves 5; sec1 then pays a gold a second.
    EXPECT_GT(ParseDouble(store->GetString("GoldManager.gold")).value_or(0), 5.0);
}

}  // namespace
}  // namespace wobble
