// A fever round played headless as a player would: the gift button, the popup closed without sharing,
// the first round left to fall; then a later run that shares, plays a counted round and finds the cooldown.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

// 20 frames a second on the game screen, offline.
int PlayHeadless(const test::GameRun& game, const std::string& script, int frames, const std::string& seed,
                 const std::string& sim, std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--fixed-dt", "0.05"});
    return game.Play({.frames = frames,
                      .scene = "SceneGame",
                      .seed = seed,
                      .script = script,
                      .sim = sim,
                      .extra = extra,
                      .max_wall_sec = 180});
}

TEST(FeverRun, TheFirstRoundComesFreeThenSharingStartsACountedOneAndTheCooldownHolds) {
    const test::GameRun game("feverrun");
    // Already rated: the rating prompt that follows a finished round stays away from these taps.
    // The gift at 0.5 s, closed at 1.5 s, the start button at 3 s, then the round falls.
    ASSERT_EQ(PlayHeadless(game,
                           "at 10 tap @btns_bottom/btn_more\nat 30 tap @PopupGift/pop_gift/btn_close\n"
                           "at 60 tap @PopupFever/pop_fever/btn_wait\n",
                           420,
                           R"({"isClear": 2, "firstName": "Pip", "petName": "Pip", "tutori_newMark": "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1",
                               "RateManager.rated": 1,
                               "UpgradeManager.data": "ball1=3;sec1=2;quality1=2"})",
                           ""),
              0);
    EXPECT_EQ(game.EventNames(),
              (std::vector<std::string>{"game-gift", "popShere", "popShere-close", "firstFever", "fever"}));
    EXPECT_NE(game.Log().find("fever: round over: 0 of 30 items caught"), std::string::npos);
    {
        auto store = game.Store();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("fever_count"), 1);
        EXPECT_GT(ParseDouble(store->GetString("time_fever")).value_or(0), 0);
        EXPECT_EQ(store->GetString("tutori_newMark").substr(48 * 2, 1), "1");  // the tap lesson ran
    }

    // Ten minutes later the player shares twice: the first share starts a counted round, the second
    // finds the new cooldown and opens nothing.
    const std::string second =
        "at 10 tap @btns_bottom/btn_more\nat 30 tap @PopupGift/pop_gift/btn_share\n"
        "at 70 tap @PopupFever/pop_fever/btn_wait\n"
        "at 330 tap @btns_bottom/btn_more\nat 350 tap @PopupGift/pop_gift/btn_share\n";
    ASSERT_EQ(PlayHeadless(game, second, 400, "", R"({"share": "shared"})", {"--clock-offset", "600000"}), 0);
    const auto events = game.EventNames();
    EXPECT_EQ(std::count(events.begin(), events.end(), "fever"), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "popShere-click"), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "TimeAbusing1"), 0);
    const std::string shares = game.DataFile("share.jsonl");
    EXPECT_EQ(std::count(shares.begin(), shares.end(), '\n'), 2);
    EXPECT_NE(shares.find("\"answer\":\"shared\""), std::string::npos);
    auto store = game.Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("fever_count"), 2);
}

}  // namespace
}  // namespace wobble
