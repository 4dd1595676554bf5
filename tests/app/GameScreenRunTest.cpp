// The game screen played as a player would: taps on the chick, food, washing, the ball, a new look
// and a new name, then a restart that keeps the look and the name.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

TEST(GameScreenRun, CareActivitiesBallLookAndNameAndTheyAreKept) {
    const test::GameRun game("gamescreen");
    // Every tap names what a player would touch: the chick, the bottom buttons, the ball, the panel's
    // third item and its close button, the name plate, the name field and the dialog's OK.
    std::ostringstream script;
    for (int i = 0; i < 20; ++i) script << "at " << 10 + i * 3 << " tap @scrollview/area/pet\n";
    script << "at 100 tap @btns_bottom/btn_food\n"
           << "at 250 tap @btns_bottom/btn_washing\n"  // four seconds
           << "at 520 tap @btns_bottom/btn_ball\n";
    for (int k = 0; k < 6; ++k) script << "at " << 600 + k * 25 << " tap @scrollview/area/ball\n";
    script << "at 900 tap @btns_bottom/btn_custom\nat 960 tap @PopupCustom/go/items/item_3\n"
           << "at 1000 tap @PopupCustom/go/btn_close\n"
           << "at 1040 tap @UI/tf_name\nat 1080 tap @PopupName/tf_name\n";
    for (int i = 0; i < 16; ++i) script << "at " << 1085 + i << " key backspace\n";
    script << "at 1105 text \"Roo\"\nat 1120 tap @PopupName/pop_name/btn_ask_done\n";
    ASSERT_EQ(game.Play({.frames = 1200,
                         .scene = "game",
                         .seed = R"({"isClear": 2, "firstName": "Pip", "petName": "Pip",
                                     "UpgradeManager.data": "ball1=3", "GoldManager.gold": "100"})",
                         .script = script.str(),
                         .max_wall_sec = 180}),
              0);
    const std::string events = game.Analytics();
    for (const char* e : {"\"game-food\"", "\"game-wasing\"", "\"game-ball\"", "\"game-custom\""})
        EXPECT_NE(events.find(e), std::string::npos) << e;
    auto store = game.Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("custom_head"), 2);
    EXPECT_EQ(store->GetString("petName"), "Roo");
    EXPECT_EQ(store->GetString("firstName"), "Roo");
    EXPECT_GE(store->GetInt("ballBestScore"), 1);
    // 100 gold, 20 taps of 0.40003 and at least one paid ball hit; no production without sec1.
    const double gold = ParseDouble(store->GetString("GoldManager.gold")).value_or(0);
    EXPECT_GE(gold, 100 + 21 * 0.40003 - 1e-6);
    store.reset();

    // A restart keeps the look and the name.
    ASSERT_EQ(game.Play({.frames = 30, .scene = "SceneGame", .max_wall_sec = 60}), 0);
    store = game.Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("custom_head"), 2);
    EXPECT_EQ(store->GetString("petName"), "Roo");
}

}  // namespace
}  // namespace wobble
