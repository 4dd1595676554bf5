// The first purchases of a new player on the upgrade screen, with its help pages, then production.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

TEST(UpgradeRun, FirstThreeUpgradesThroughTheHelpPagesThenGoldPerSecond) {
    const test::GameRun game("upgrades");
    // The upgrades button, the first three rows' price buttons with the help page each opens, the
    // screen's close button.
    const std::string row = "@PopupUpgrade/pop_shop/viewport/content/slot_";
    const std::string help = "@PopupHelpUpgrade/pop_helpUpgrade_";
    std::ostringstream script;
    script << "at 20 tap @btns_bottom/btn_shop2\n"
           << "at 60 tap " << row << "0/slotShop2/btn_upgrade2\n"
           << "at 110 tap " << help << "1/btn_close\n"
           << "at 140 tap " << row << "1/slotShop2/btn_upgrade2\n"
           << "at 190 tap " << help << "2/btn_close\n"
           << "at 220 tap " << row << "2/slotShop2/btn_upgrade2\n"
           << "at 270 tap " << help << "3/btn_close\n"
           << "at 300 tap @PopupUpgrade/pop_shop/btn_close\n";
    ASSERT_EQ(
        game.Play(
            {.frames = 480,
             .scene = "game",
             .seed = R"({"isClear": 2, "firstName": "Pip", "petName": "Pip", "GoldManager.gold": "20"})",
             .script = script.str()}),
        0);
    const std::string events = game.Analytics();
    for (const char* e : {"\"game-shop\"", "\"shop-ball\"", "\"shop-sec\"", "\"shop-quality\""})
        EXPECT_NE(events.find(e), std::string::npos) << e;
    auto store = game.Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("UpgradeManager.data"), "ball1=1;sec1=1;quality1=1");
    // 20 - 1 - 4 - 10 leaves 5; sec1 then pays a gold a second.
    EXPECT_GT(ParseDouble(store->GetString("GoldManager.gold")).value_or(0), 5.0);
}

}  // namespace
}  // namespace wobble
