// A fever round played headless as a player would: the gift button, the popup closed without sharing,
// the first round left to fall; then a later run that shares, plays a counted round and finds the cooldown.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

const std::string kGame = std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo";

// The analytics event names in the order they were logged.
std::vector<std::string> EventNames(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("\"name\":\"");
        if (at == std::string::npos) continue;
        const auto from = at + 8;
        out.push_back(line.substr(from, line.find('"', from) - from));
    }
    return out;
}

int PlayHeadless(const std::string& dir, const std::string& data, const std::string& script, int frames,
                 std::vector<std::string> extra) {
    std::ofstream(dir + "/play.script") << script;
    std::vector<std::string> args = {kGame,
                                     "--headless",
                                     "--fast",
                                     "--fixed-dt",
                                     "0.05",
                                     "--frames",
                                     std::to_string(frames),
                                     "--scene",
                                     "SceneGame",
                                     "--data-dir",
                                     data,
                                     "--script",
                                     dir + "/play.script",
                                     "--service-url",
                                     "http://127.0.0.1:9"};
    args.insert(args.end(), extra.begin(), extra.end());
    test::ChildProcess game(args);
    return game.Wait(180);
}

TEST(FeverRun, TheFirstRoundComesFreeThenSharingStartsACountedOneAndTheCooldownHolds) {
    const std::string dir = test::MakeTempDir("feverrun");
    const std::string data = dir + "/data";
    // Already rated: the rating prompt that follows a finished round stays away from these taps.
    std::ofstream(dir + "/seed.json") << R"({"isClear": 2, "firstName": "Pip", "petName": "Pip", "tutori_newMark": "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1",
                                             "RateManager.rated": 1,
                                             "UpgradeManager.data": "ball1=3;sec1=2;quality1=2"})";
    // 20 frames a second: the gift at 0.5 s, closed at 1.5 s, the start button at 3 s, then the round falls.
    ASSERT_EQ(PlayHeadless(dir, data,
                           "at 10 tap @btns_bottom/btn_more\nat 30 tap @PopupGift/pop_gift/btn_close\n"
                           "at 60 tap @PopupFever/pop_fever/btn_wait\n",
                           420, {"--seed", dir + "/seed.json"}),
              0);
    EXPECT_EQ(EventNames(data + "/analytics.jsonl"),
              (std::vector<std::string>{"game-gift", "popShere", "popShere-close", "firstFever", "fever"}));
    EXPECT_NE(test::ReadFile(data + "/wobble.log").find("fever: round over: 0 of 30 items caught"),
              std::string::npos);
    std::string error;
    {
        auto store = SqlitePreferencesStore::Open(data, &error);
        ASSERT_TRUE(store) << error;
        EXPECT_EQ(store->GetInt("fever_count"), 1);
        EXPECT_GT(ParseDouble(store->GetString("time_fever")).value_or(0), 0);
        EXPECT_EQ(store->GetString("tutori_newMark").substr(48 * 2, 1), "1");  // the tap lesson ran
    }

    // Ten minutes later the player shares twice: the first share starts a counted round, the second
    // finds the new cooldown and opens nothing.
    std::ofstream(dir + "/sim.json") << R"({"share": "shared"})";
    const std::string second =
        "at 10 tap @btns_bottom/btn_more\nat 30 tap @PopupGift/pop_gift/btn_share\n"
        "at 70 tap @PopupFever/pop_fever/btn_wait\n"
        "at 330 tap @btns_bottom/btn_more\nat 350 tap @PopupGift/pop_gift/btn_share\n";
    ASSERT_EQ(PlayHeadless(dir, data, second, 400, {"--sim", dir + "/sim.json", "--clock-offset", "600000"}),
              0);
    const auto events = EventNames(data + "/analytics.jsonl");
    EXPECT_EQ(std::count(events.begin(), events.end(), "fever"), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "popShere-click"), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "TimeAbusing1"), 0);
    const std::string shares = test::ReadFile(data + "/share.jsonl");
    EXPECT_EQ(std::count(shares.begin(), shares.end(), '\n'), 2);
    EXPECT_NE(shares.find("\"answer\":\"shared\""), std::string::npos);
    auto store = SqlitePreferencesStore::Open(data, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->GetInt("fever_count"), 2);
}

}  // namespace
}  // namespace wobble
