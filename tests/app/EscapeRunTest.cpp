// The escapes played from the game binary as a player would, taps by path.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

const std::string kGame = std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo";

// The game offline on dir + "/data" with the script for the frames, seeded from dir + "/seed.json" or
// (seeded false) on the save as it is.
std::vector<std::string> GameArgs(const std::string& dir, const char* frames, bool seeded = true) {
    std::vector<std::string> args = {kGame, "--headless", "--fast", "--frames", frames, "--scene", "game",
                                     "--data-dir", dir + "/data", "--script", dir + "/escape.script",
                                     "--service-url", "http://127.0.0.1:9"};
    if (seeded) args.insert(args.end(), {"--seed", dir + "/seed.json"});
    return args;
}

void Play(const std::string& dir, const char* frames, bool seeded = true) {
    test::ChildProcess game(GameArgs(dir, frames, seeded));
    ASSERT_EQ(game.Wait(240), 0);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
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
void ExpectWholeDoubledEscape(const std::string& data) {
    std::string error;
    auto store = SqlitePreferencesStore::Open(data, &error);
    ASSERT_TRUE(store) << error;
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
    std::ofstream(dir + "/seed.json") << DoubledEscapeSeed();
    std::ofstream(dir + "/escape.script") << kDoubledEscapeScript;
    Play(dir, "2100");
    if (HasFatalFailure()) return;
    const std::string events = ReadAll(data + "/analytics.jsonl");
    for (const char* e : {"\"game-key\"", "\"game-popEscape\"", "\"game-popEscape-double\""})
        EXPECT_NE(events.find(e), std::string::npos) << e;
    ExpectWholeDoubledEscape(data);
}

// Killed once the doubled escape has begun, the game starts again with none of it (the gems, keys and
// upgrades as they were), and the escape played again from there pays once.
TEST(EscapeRun, ADoubledEscapeKilledOnItsWayLeavesNoneOfItAndCanBePlayedAgain) {
    const std::string dir = test::MakeTempDir("escaperun3");
    const std::string data = dir + "/data";
    std::ofstream(dir + "/seed.json") << DoubledEscapeSeed();
    std::ofstream(dir + "/escape.script") << kDoubledEscapeScript;
    {
        test::ChildProcess game(GameArgs(dir, "2100"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (ReadAll(data + "/wobble.log").find("escape: a doubled escape begins") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << ReadAll(data + "/wobble.log");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        game.Kill(SIGKILL);
        EXPECT_EQ(game.Wait(20), -2);
    }
    {
        std::string error;
        auto store = SqlitePreferencesStore::Open(data, &error);
        ASSERT_TRUE(store) << error;
        // The reward comes some twenty seconds of play after the start: none of it was saved.
        EXPECT_EQ(store->GetInt("GoldManager.gem", -1), 500);
        EXPECT_EQ(store->GetInt("GoldManager.key", 0), 3);
        EXPECT_EQ(store->GetInt("count_escape2", 0), 0);
        EXPECT_NE(store->GetString("UpgradeManager.data").find("sec7=1"), std::string::npos);
    }
    // Again on the same save, without the seed: the whole escape, once.
    Play(dir, "2100", false);
    if (HasFatalFailure()) return;
    ExpectWholeDoubledEscape(data);
}

}  // namespace
}  // namespace wobble
