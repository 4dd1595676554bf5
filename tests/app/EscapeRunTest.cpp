// The escapes played from the game binary as a player would, taps by path.
#include <gtest/gtest.h>

#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

// Plays the save with the script for the frames on the game screen, offline.
void Play(const test::GameRun& game, int frames, const std::string& seed, const std::string& script) {
    ASSERT_EQ(
        game.Play({.frames = frames, .scene = "game", .seed = seed, .script = script, .max_wall_sec = 240}),
        0);
}

TEST(EscapeRun, TheStoryEscapeSpends999GoldAndPaysTenKeysThenTheScreenIsBack) {
    const test::GameRun game("escaperun");
    // Exactly the price and no income (no sec1), so the gold left is exactly 0.
    Play(game, 2260, R"({"isClear": 2, "firstName": "Pip", "petName": "Pip", "tutori_newMark": "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1",
        "UpgradeManager.data": "ball1=1", "GoldManager.gold": "999"})",
         "at 30 tap @btns_bottom/btn_escape\n"
         "at 1320 tap @Ending2Dark/btn_click\n"
         "at 1900 tap @scrollview/area/area_ending/ViewEnding2/ending2/btn_ask_done\n"
         "at 2000 tap @btns_bottom/btn_food\n"
         "at 2200 key back\n");
    if (HasFatalFailure()) return;
    const std::string events = game.Analytics();
    EXPECT_NE(events.find(R"("shop-key")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("game-food")"), std::string::npos) << "the screen takes taps again\n" << events;
    // Back on the idle screen asks to leave the game.
    EXPECT_NE(events.find(R"("popExit")"), std::string::npos) << events;
    auto store = game.Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(ParseDouble(store->GetString("GoldManager.gold")).value_or(-1), 0.0);
    EXPECT_EQ(store->GetInt("GoldManager.key", 0), 10);
    EXPECT_EQ(store->GetInt("isClear", 0), 5);
}

TEST(EscapeRun, TheDoubledPlayerEscapeFromTheKeyShopPaysTwiceThePayoutForTheGems) {
    const test::GameRun game("escaperun2");
    std::string upgrades;
    for (int tier = 1; tier <= 7; ++tier)
        for (const char* family : {"ball", "sec", "quality"})
            if (tier < 7 || std::string(family) != "quality") upgrades += family + std::to_string(tier) + "=1;";
    // Progress 20, super_key at 3 (30 %): the payout is 250 + 75, doubled 650.
    Play(game, 2100,
         R"({"isClear": 5, "firstName": "Pip", "petName": "Pip",
        "GoldManager.gem": 500, "GoldManager.key": 3, "UpgradeManager.data": ")" +
             upgrades + R"(super_key=3;super_ball=2;super_agg=1"})",
         "at 30 tap @btns_bottom/btn_key\n"
         "at 80 tap @PopupKey/pop_key/mc_rect/mc_list/escape/btn\n"
         "at 130 tap @PopupEscape2/pop_helpEscape2/btn_bouble\n"
         "at 1420 tap @Ending2Dark/btn_click\n"
         "at 2000 tap @scrollview/area/area_ending/ViewEnding2/ending2/btn_ask_done\n");
    if (HasFatalFailure()) return;
    const std::string events = game.Analytics();
    for (const char* e : {"\"game-key\"", "\"game-popEscape\"", "\"game-popEscape-double\""})
        EXPECT_NE(events.find(e), std::string::npos) << e;
    auto store = game.Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("GoldManager.key", 0), 3 + 650);
    EXPECT_EQ(store->GetInt("GoldManager.gem", -1), 0);
    EXPECT_EQ(store->GetInt("count_escape2", 0), 1);
    // The run starts over; the super upgrades stay.
    EXPECT_EQ(store->GetString("UpgradeManager.data"), "super_key=3;super_ball=2;super_agg=1;ball1=1;sec1=1");
}

}  // namespace
}  // namespace wobble
