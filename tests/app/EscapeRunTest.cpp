// The escapes played from the game binary as a player would, taps by path.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

const std::string kGame = std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo";

// Plays the save with the script for the frames, offline; the data folder is dir + "/data".
void Play(const std::string& dir, const char* frames) {
    test::ChildProcess game({kGame, "--headless", "--fast", "--frames", frames, "--scene", "game", "--data-dir",
                             dir + "/data", "--seed", dir + "/seed.json", "--script", dir + "/escape.script",
                             "--service-url", "http://127.0.0.1:9"});
    ASSERT_EQ(game.Wait(240), 0);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(EscapeRun, TheStoryEscapeSpends999GoldAndPaysTenKeysThenTheScreenIsBack) {
    const std::string dir = test::MakeTempDir("escaperun");
    const std::string data = dir + "/data";
    // Exactly the price and no income (no sec1), so the gold left is exactly 0.
    std::ofstream(dir + "/seed.json") << R"({"isClear": 2, "firstName": "Pip", "petName": "Pip", "tutori_newMark": "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1",
        "UpgradeManager.data": "ball1=1", "GoldManager.gold": "999"})";
    std::ofstream(dir + "/escape.script")
        << "at 30 tap @btns_bottom/btn_escape\n"
        << "at 1320 tap @Ending2Dark/btn_click\n"
        << "at 1900 tap @scrollview/area/area_ending/ViewEnding2/ending2/btn_ask_done\n"
        << "at 2000 tap @btns_bottom/btn_food\n"
        << "at 2200 key back\n";
    Play(dir, "2260");
    if (HasFatalFailure()) return;
    const std::string events = ReadAll(data + "/analytics.jsonl");
    EXPECT_NE(events.find(R"("shop-key")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("game-food")"), std::string::npos) << "the screen takes taps again\n" << events;
    // Back on the idle screen asks to leave the game.
    EXPECT_NE(events.find(R"("popExit")"), std::string::npos) << events;
    std::string error;
    auto store = SqlitePreferencesStore::Open(data, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(ParseDouble(store->GetString("GoldManager.gold")).value_or(-1), 0.0);
    EXPECT_EQ(store->GetInt("GoldManager.key", 0), 10);
    EXPECT_EQ(store->GetInt("isClear", 0), 5);
}

TEST(EscapeRun, TheDoubledPlayerEscapeFromTheKeyShopPaysTwiceThePayoutForTheGems) {
    const std::string dir = test::MakeTempDir("escaperun2");
    const std::string data = dir + "/data";
    std::string upgrades;
    for (int tier = 1; tier <= 7; ++tier)
        for (const char* family : {"ball", "sec", "quality"})
            if (tier < 7 || std::string(family) != "quality") upgrades += family + std::to_string(tier) + "=1;";
    // Progress 20, super_key at 3 (30 %): the payout is 250 + 75, doubled 650.
    std::ofstream(dir + "/seed.json") << R"({"isClear": 5, "firstName": "Pip", "petName": "Pip",
        "GoldManager.gem": 500, "GoldManager.key": 3, "UpgradeManager.data": ")"
                                      << upgrades << R"(super_key=3;super_ball=2;super_agg=1"})";
    std::ofstream(dir + "/escape.script")
        << "at 30 tap @btns_bottom/btn_key\n"
        << "at 80 tap @PopupKey/pop_key/mc_rect/mc_list/escape/btn\n"
        << "at 130 tap @PopupEscape2/pop_helpEscape2/btn_bouble\n"
        << "at 1420 tap @Ending2Dark/btn_click\n"
        << "at 2000 tap @scrollview/area/area_ending/ViewEnding2/ending2/btn_ask_done\n";
    Play(dir, "2100");
    if (HasFatalFailure()) return;
    const std::string events = ReadAll(data + "/analytics.jsonl");
    for (const char* e : {"\"game-key\"", "\"game-popEscape\"", "\"game-popEscape-double\""})
        EXPECT_NE(events.find(e), std::string::npos) << e;
    std::string error;
    auto store = SqlitePreferencesStore::Open(data, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->GetInt("GoldManager.key", 0), 3 + 650);
    EXPECT_EQ(store->GetInt("GoldManager.gem", -1), 0);
    EXPECT_EQ(store->GetInt("count_escape2", 0), 1);
    // The run starts over; the super upgrades stay.
    EXPECT_EQ(store->GetString("UpgradeManager.data"), "super_key=3;super_ball=2;super_agg=1;ball1=1;sec1=1");
}

}  // namespace
}  // namespace wobble
