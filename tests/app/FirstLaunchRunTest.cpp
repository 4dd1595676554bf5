// A new player's first launch and the next one, run as a player would: splash, title, creation, game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/SqlitePreferencesStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

const std::string kGame = std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int RunGame(const std::string& data, const std::string& script, long frames) {
    test::ChildProcess game({kGame, "--headless", "--fast", "--frames", std::to_string(frames), "--data-dir",
                             data, "--script", script, "--service-url", "http://127.0.0.1:9"});
    return game.Wait(120);
}

TEST(FirstLaunchRun, SplashTitleCreationGameThenTitleGame) {
    const std::string dir = test::MakeTempDir("firstlaunch");
    const std::string data = dir + "/data";

    // The splash takes about 11 s without an ad; then the title, the creation screen and Next.
    std::ofstream first(dir + "/first.script");
    first << "at 760 tap @title1/btn_start2\n"
          << "at 800 tap @tf_intro_bg/tf_input\n";
    for (int i = 0; i < 20; ++i) first << "at " << 805 + i << " key backspace\n";
    first << "at 830 text \"Pip\"\n"
          << "at 850 tap @btn_next\n";
    first.close();
    ASSERT_EQ(RunGame(data, dir + "/first.script", 960), 0);
    std::string log = ReadAll(data + "/wobble.log");
    EXPECT_NE(log.find("loaded SceneTitle"), std::string::npos);
    EXPECT_NE(log.find("loaded SceneCreate"), std::string::npos);
    EXPECT_NE(log.find("loaded SceneGame"), std::string::npos);
    std::string events = ReadAll(data + "/analytics.jsonl");
    EXPECT_NE(events.find("\"title2-start\""), std::string::npos);
    EXPECT_NE(events.find("\"intro-next\""), std::string::npos);
    {
        std::string error;
        auto store = SqlitePreferencesStore::Open(data, &error);
        ASSERT_TRUE(store) << error;
        EXPECT_EQ(store->GetString("firstName"), "Pip");
        EXPECT_EQ(store->GetString("petName"), "Pip");
    }

    // The next launch goes from the title straight to the game.
    std::filesystem::remove(data + "/wobble.log");
    std::ofstream(dir + "/second.script") << "at 760 tap @title1/btn_start2\n";
    ASSERT_EQ(RunGame(data, dir + "/second.script", 800), 0);
    log = ReadAll(data + "/wobble.log");
    EXPECT_EQ(log.find("loaded SceneCreate"), std::string::npos);
    EXPECT_NE(log.find("loaded SceneGame"), std::string::npos);
}

}  // namespace
}  // namespace wobble
