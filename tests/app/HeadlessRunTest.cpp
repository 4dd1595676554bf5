// The game binary run the way scripts/play runs it, headless, against a real wobble-service.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

const std::string kGame = std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo";
const std::string kService = std::string(WOBBLE_BINARY_DIR) + "/service/wobble-service";

double NowMs() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string StartService(test::ChildProcess& service) {
    const std::string line = service.WaitForLine("wobble-service listening on ", 10);
    return line.empty() ? "" : line.substr(std::string("wobble-service listening on ").size());
}

TEST(HeadlessRun, FifteenSecondsOnAFreshSaveKeepTheFirstGoldAndTheServerTime) {
    test::ChildProcess service({kService, "--bind", "127.0.0.1", "--port", "0"});
    const std::string url = StartService(service);
    ASSERT_FALSE(url.empty());
    const std::string dir = test::MakeTempDir("headless");
    const double started = NowMs();
    test::ChildProcess game({kGame, "--headless", "--frames", "900", "--fixed-dt", "0.016666", "--data-dir",
                             dir, "--service-url", url});
    ASSERT_EQ(game.Wait(90), 0);

    std::string error;
    auto store = SqlitePreferencesStore::Open(dir, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->GetString("GoldManager.gold"), "1");
    auto saved = ParseDouble(store->GetString("TimeSync.time_server"));
    ASSERT_TRUE(saved.has_value());
    // Written after ten seconds of game time: the server's time at the start plus those ten seconds
    // (a slow build may take longer than real time to draw them; the clock counts game seconds).
    EXPECT_NEAR(*saved, started + 10000, 3000);
    EXPECT_TRUE(std::filesystem::exists(dir + "/wobble.log"));
}

TEST(HeadlessRun, SeedStartsFromAnyStateAndProductionPays) {
    const std::string dir = test::MakeTempDir("seeded");
    const std::string seed = dir + "/seed.json";
    std::ofstream(seed)
        << R"({"UpgradeManager.data":"ball1=1;sec1=2","GoldManager.gem":7,"SAVE_SCROLL_Y":12.5})";
    // No service here: the clock falls back to the device, and the game goes on.
    test::ChildProcess game({kGame, "--headless", "--fast", "--frames", "301", "--scene", "readout",
                             "--data-dir", dir, "--seed", seed, "--service-url", "http://127.0.0.1:9"});
    ASSERT_EQ(game.Wait(60), 0);
    std::string error;
    auto store = SqlitePreferencesStore::Open(dir, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->GetInt("GoldManager.gem"), 7);
    EXPECT_FLOAT_EQ(store->GetFloat("SAVE_SCROLL_Y"), 12.5f);
    // Five seconds at 2 gold a second on top of the first gold.
    EXPECT_EQ(store->GetString("GoldManager.gold"), "11");
}

TEST(HeadlessRun, AScriptedPauseStopsProductionLikeThePhonesBackground) {
    const std::string dir = test::MakeTempDir("paused");
    std::ofstream(dir + "/seed.json") << R"({"UpgradeManager.data":"ball1=1;sec1=2"})";
    std::ofstream(dir + "/away.script") << "at 90 pause\n";
    test::ChildProcess game({kGame, "--headless", "--fast", "--frames", "301", "--scene", "readout",
                             "--data-dir", dir, "--seed", dir + "/seed.json", "--script",
                             dir + "/away.script", "--service-url", "http://127.0.0.1:9"});
    ASSERT_EQ(game.Wait(60), 0);
    std::string error;
    auto store = SqlitePreferencesStore::Open(dir, &error);
    ASSERT_TRUE(store) << error;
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
        std::vector<std::string> argv{kGame};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        test::ChildProcess game(argv);
        EXPECT_EQ(game.Wait(30), c.exit_code) << c.args[0];
    }
}

}  // namespace
}  // namespace wobble

namespace wobble {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(HeadlessRun, AScriptThatNamesAMissingButtonStopsWithThePath) {
    const std::string dir = test::MakeTempDir("lost-script");
    std::ofstream(dir + "/lost.script") << "at 3 tap @title1/btn_start2\nat 5 tap @title1/btn_nowhere\n";
    test::ChildProcess game({kGame, "--headless", "--fast", "--frames", "60", "--scene", "title",
                             "--data-dir", dir + "/data", "--script", dir + "/lost.script", "--service-url",
                             "http://127.0.0.1:9"});
    EXPECT_EQ(game.Wait(60), 3);
    const std::string log = ReadAll(dir + "/data/wobble.log");
    EXPECT_NE(log.find("line 2: no node at @title1/btn_nowhere on frame 5"), std::string::npos) << log;
    EXPECT_NE(log.find("stopped after 5 frames"), std::string::npos) << log;
}

TEST(HeadlessRun, TheSameScriptDrawsTheSameFrames) {
    const std::string dir = test::MakeTempDir("determinism");
    const std::string script = dir + "/taps.script";
    std::ofstream(script)
        << "at 5 tap 170 634\nat 12 drag 150 1050 150 900 6\nat 30 tap 320 828\nat 34 text \"Roo\"\n";
    std::string shots[2];
    for (int run = 0; run < 2; ++run) {
        const std::string data = dir + "/data" + std::to_string(run);
        shots[run] = dir + "/shot" + std::to_string(run) + ".png";
        test::ChildProcess game({kGame, "--headless", "--fast", "--frames", "50", "--scene", "gallery",
                                 "--data-dir", data, "--script", script, "--screenshot", "49:" + shots[run],
                                 "--service-url", "http://127.0.0.1:9"});
        ASSERT_EQ(game.Wait(60), 0);
    }
    const std::string a = ReadAll(shots[0]), b = ReadAll(shots[1]);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "two runs of the same script drew different pictures";
}

}  // namespace
}  // namespace wobble
