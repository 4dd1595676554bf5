// A new player's first launch and the next one, run as a player would: splash, title, creation, game.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/SqlitePreferencesStore.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

TEST(FirstLaunchRun, SplashTitleCreationGameThenTitleGame) {
    const test::GameRun game("firstlaunch");

    // The splash takes about 11 s without an ad; then the title, the creation screen and Next.
    std::ostringstream first;
    first << "at 760 tap @title1/btn_start2\n"
          << "at 800 tap @tf_intro_bg/tf_input\n";
    for (int i = 0; i < 20; ++i) first << "at " << 805 + i << " key backspace\n";
    first << "at 830 text \"Pip\"\n"
          << "at 850 tap @btn_next\n";
    ASSERT_EQ(game.Play({.frames = 960, .script = first.str()}), 0);
    std::string log = game.Log();
    EXPECT_NE(log.find("loaded SceneTitle"), std::string::npos);
    EXPECT_NE(log.find("loaded SceneCreate"), std::string::npos);
    EXPECT_NE(log.find("loaded SceneGame"), std::string::npos);
    std::string events = game.Analytics();
    EXPECT_NE(events.find("\"title2-start\""), std::string::npos);
    EXPECT_NE(events.find("\"intro-next\""), std::string::npos);
    {
        auto store = game.Store();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetString("firstName"), "Pip");
        EXPECT_EQ(store->GetString("petName"), "Pip");
    }

    // The next launch goes from the title straight to the game.
    std::filesystem::remove(game.data + "/wobble.log");
    ASSERT_EQ(game.Play({.frames = 800, .script = "at 760 tap @title1/btn_start2\n"}), 0);
    log = game.Log();
    EXPECT_EQ(log.find("loaded SceneCreate"), std::string::npos);
    EXPECT_NE(log.find("loaded SceneGame"), std::string::npos);
}

}  // namespace
}  // namespace wobble
