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
    // The upgrades button, the first three rows' price buttons with the help page each opens, the
    // screen's close button.
    const std::string row = "@PopupUpgrade/pop_shop/viewport/content/slot_";
    const std::string help = "@PopupHelpUpgrade/pop_helpUpgrade_";
    std::ofstream(dir + "/buy.script") << "at 20 tap @btns_bottom/btn_shop2\n"
                                       << "at 60 tap " << row << "0/slotShop2/btn_upgrade2\n"
                                       << "at 110 tap " << help << "1/btn_close\n"
                                       << "at 140 tap " << row << "1/slotShop2/btn_upgrade2\n"
                                       << "at 190 tap " << help << "2/btn_close\n"
                                       << "at 220 tap " << row << "2/slotShop2/btn_upgrade2\n"
                                       << "at 270 tap " << help << "3/btn_close\n"
                                       << "at 300 tap @PopupUpgrade/pop_shop/btn_close\n";
    test::ChildProcess game({std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo", "--headless", "--fast",
                             "--frames", "480", "--scene", "game", "--data-dir", data, "--seed",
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
