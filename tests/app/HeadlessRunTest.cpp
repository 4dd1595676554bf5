// The game binary run the way scripts/play runs it, headless, against a real wobble-service.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/GameRun.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

double NowMs() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

TEST(HeadlessRun, FifteenSecondsOnAFreshSaveKeepTheFirstGoldAndTheServerTime) {
    const test::ServiceProcess service({"--bind", "127.0.0.1"});
    ASSERT_FALSE(service.Url().empty());
    const test::GameRun game("headless");
    const double started = NowMs();
    ASSERT_EQ(game.Play({.frames = 900,
                         .service_url = service.Url(),
                         .fast = false,
                         .extra = {"--fixed-dt", "0.016666"},
                         .max_wall_sec = 90}),
              0);

    auto store = game.Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("GoldManager.gold"), "1");
    auto saved = ParseDouble(store->GetString("TimeSync.time_server"));
    ASSERT_TRUE(saved.has_value());
    // Written after ten seconds of game time: the server's time at the start plus those ten seconds
    // (a slow build may take longer than real time to draw them; the clock counts game seconds).
    EXPECT_NEAR(*saved, started + 10000, 3000);
    EXPECT_TRUE(std::filesystem::exists(game.data + "/wobble.log"));
}

TEST(HeadlessRun, SeedStartsFromAnyStateAndProductionPays) {
    const test::GameRun game("seeded");
    // No service here: the clock falls back to the device, and the game goes on.
    ASSERT_EQ(
        game.Play(
            {.frames = 301,
             .scene = "readout",
             .seed = R"({"UpgradeManager.data":"ball1=1;sec1=2","GoldManager.gem":7,"SAVE_SCROLL_Y":12.5})",
             .max_wall_sec = 60}),
        0);
    auto store = game.Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("GoldManager.gem"), 7);
    EXPECT_FLOAT_EQ(store->GetFloat("SAVE_SCROLL_Y"), 12.5f);
    // Five seconds at 2 gold a second on top of the first gold.
    EXPECT_EQ(store->GetString("GoldManager.gold"), "11");
}

TEST(HeadlessRun, AScriptedPauseStopsProductionLikeThePhonesBackground) {
    const test::GameRun game("paused");
    ASSERT_EQ(game.Play({.frames = 301,
                         .scene = "readout",
                         .seed = R"({"UpgradeManager.data":"ball1=1;sec1=2"})",
                         .script = "at 90 pause\n",
                         .max_wall_sec = 60}),
              0);
    auto store = game.Store();
    ASSERT_TRUE(store);
    // A second and a half at 2 gold a whole second on top of the first gold, then nothing in the background.
    EXPECT_EQ(store->GetString("GoldManager.gold"), "3");
}

TEST(HeadlessRun, BadCommandLinesFailClearly) {
    struct Case {
        std::vector<std::string> args;
        int exit_code;
    } cases[] = {
        {{"--frames", "lots"}, 2},
        {{"--bogus"}, 2},
        {{"--headless", "--frames", "1", "--seed", "/nonexistent/seed.json"}, 2},
        {{"--fixed-dt", "10.5"}, 2},
        {{"--fixed-dt", "0"}, 2},
        {{"--clock-offset", "soon"}, 2},
        // A long frame of five seconds and a clock a day behind are fine.
        {{"--headless", "--fast", "--frames", "2", "--fixed-dt", "5", "--clock-offset", "-86400000",
          "--scene", "title", "--data-dir", test::MakeTempDir("flags"), "--service-url",
          "http://127.0.0.1:9"},
         0},
    };
    for (auto& c : cases) {
        std::vector<std::string> argv{test::GameBinary()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        test::ChildProcess game(argv);
        EXPECT_EQ(game.Wait(30), c.exit_code) << c.args[0];
    }
}

}  // namespace
}  // namespace wobble

namespace wobble {
namespace {

TEST(HeadlessRun, AScriptThatNamesAMissingButtonStopsWithThePath) {
    const test::GameRun game("lost-script");
    EXPECT_EQ(game.Play({.frames = 60,
                         .scene = "title",
                         .script = "at 3 tap @title1/btn_start2\nat 5 tap @title1/btn_nowhere\n",
                         .max_wall_sec = 60}),
              3);
    const std::string log = game.Log();
    EXPECT_NE(log.find("line 2: no node at @title1/btn_nowhere on frame 5"), std::string::npos) << log;
    EXPECT_NE(log.find("stopped after 5 frames"), std::string::npos) << log;
}

TEST(HeadlessRun, TheSameScriptDrawsTheSameFrames) {
    std::string shots[2];
    for (auto& shot : shots) {
        const test::GameRun game("determinism");
        shot = game.dir + "/shot.png";
        ASSERT_EQ(game.Play({.frames = 50,
                             .scene = "gallery",
                             .script = "at 5 tap 170 634\nat 12 drag 150 1050 150 900 6\nat 30 tap 320 828\n"
                                       "at 34 text \"Roo\"\n",
                             .extra = {"--screenshot", "49:" + shot},
                             .max_wall_sec = 60}),
                  0);
    }
    const std::string a = test::ReadFile(shots[0]), b = test::ReadFile(shots[1]);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "two runs of the same script drew different pictures";
}

}  // namespace
}  // namespace wobble
