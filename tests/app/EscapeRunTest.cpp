// The escapes played from the game binary as a player would, taps by path.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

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

std::string DoubledEscapeSeed() {
    std::string upgrades;
    for (int tier = 1; tier <= 7; ++tier)
        for (const char* family : {"ball", "sec", "quality"})
            if (tier < 7 || std::string(family) != "quality") upgrades += family + std::to_string(tier) + "=1;";
    // Progress 20, super_key at 3 (30 %): the payout is 250 + 75, doubled 650.
    return R"({"isClear": 5, "firstName": "Pip", "petName": "Pip", "GoldManager.gem": 500, "GoldManager.key": 3,
        "UpgradeManager.data": ")" + upgrades + R"(super_key=3;super_ball=2;super_agg=1"})";
}

// The doubled escape of that seed, all of it on disk: keys 3 + 2 x 325, the gems spent, counted once, the run
// started over with the super upgrades kept.
void ExpectWholeDoubledEscape(const test::GameRun& game) {
    auto store = game.Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("GoldManager.key", 0), 3 + 650);
    EXPECT_EQ(store->GetInt("GoldManager.gem", -1), 0);
    EXPECT_EQ(store->GetInt("count_escape2", 0), 1);
    EXPECT_EQ(store->GetString("UpgradeManager.data"), "super_key=3;super_ball=2;super_agg=1;ball1=1;sec1=1");
}

const char* const kDoubledEscapeScript =
    "at 30 tap @btns_bottom/btn_key\n"
    "at 80 tap @PopupKey/pop_key/mc_rect/mc_list/escape/btn\n"
    "at 130 tap @PopupEscape2/pop_helpEscape2/btn_bouble\n"
    "at 1420 tap @Ending2Dark/btn_click\n"
    "at 2000 tap @scrollview/area/area_ending/ViewEnding2/ending2/btn_ask_done\n";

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
    Play(game, 2100, DoubledEscapeSeed(), kDoubledEscapeScript);
    if (HasFatalFailure()) return;
    const std::string events = game.Analytics();
    for (const char* e : {"\"game-key\"", "\"game-popEscape\"", "\"game-popEscape-double\""})
        EXPECT_NE(events.find(e), std::string::npos) << e;
    ExpectWholeDoubledEscape(game);
}

// Killed once the doubled escape has begun, the game starts again with none of it (the gems, keys and
// upgrades as they were), and the escape played again from there pays once.
TEST(EscapeRun, ADoubledEscapeKilledOnItsWayLeavesNoneOfItAndCanBePlayedAgain) {
    const test::GameRun game("escaperun3");
    {
        test::ChildProcess child(game.CommandLine(
            {.frames = 2100, .scene = "game", .seed = DoubledEscapeSeed(), .script = kDoubledEscapeScript}));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (game.Log().find("escape: a doubled escape begins") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << game.Log();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        child.Kill(SIGKILL);
        EXPECT_EQ(child.Wait(20), -2);
    }
    {
        auto store = game.Store();
        ASSERT_TRUE(store);
        // The reward comes some twenty seconds of play after the start: none of it was saved.
        EXPECT_EQ(store->GetInt("GoldManager.gem", -1), 500);
        EXPECT_EQ(store->GetInt("GoldManager.key", 0), 3);
        EXPECT_EQ(store->GetInt("count_escape2", 0), 0);
        EXPECT_NE(store->GetString("UpgradeManager.data").find("sec7=1"), std::string::npos);
    }
    // Again on the same save, without the seed: the whole escape, once.
    Play(game, 2100, "", kDoubledEscapeScript);
    if (HasFatalFailure()) return;
    ExpectWholeDoubledEscape(game);
}

}  // namespace
}  // namespace wobble
