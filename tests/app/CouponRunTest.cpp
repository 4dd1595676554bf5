// Coupons entered in a headless game against wobble-service with a table of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/SqlitePreferencesStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

const std::string kGame = std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo";
const std::string kService = std::string(WOBBLE_BINARY_DIR) + "/service/wobble-service";

// Opens the coupon popup from the options' bonus section (its gifts are taken), then enters each code in
// turn, 80 frames apart.
std::string EnterCodes(const std::vector<std::string>& codes) {
    std::ostringstream s;
    s << "at 20 tap @UI/ui_right/btn_option\n"
      << "at 45 tap @PopupOption/pop_option/shop_bonus/btn_coupon\n";
    int f = 75;
    for (const auto& code : codes) {
        s << "at " << f << " tap @PopupCoupon/pop_coupon/tf_code\n"
          << "at " << f + 4 << " text \"" << code << "\"\n"
          << "at " << f + 8 << " tap @PopupCoupon/pop_coupon/btn_ok\n";
        f += 80;
    }
    return s.str();
}

// A run on the save in dir, in real time so each answer is in before the next code (80 frames are 1.3 s);
// the first run starts from dir's seed.
int RunGame(const std::string& dir, const std::string& url, const std::string& script, int frames,
            bool seed) {
    std::ofstream(dir + "/play.script") << script;
    std::vector<std::string> argv = {
        kGame,        "--headless",  "--frames", std::to_string(frames), "--scene",       "game",
        "--data-dir", dir + "/data", "--script", dir + "/play.script",   "--service-url", url};
    if (seed) argv.insert(argv.end(), {"--seed", dir + "/seed.json"});
    test::ChildProcess game(argv);
    return game.Wait(120);
}

TEST(CouponRun, ACodeFromTheTablePaysOnceAndTheRestChangeNothing) {
    const std::string dir = test::MakeTempDir("couponrun");
    std::ofstream(dir + "/coupons.json") << R"({"coupons": {"TESTGEMS": 35}})";
    // Today's attendance counts as taken, so the calendar does not open by itself over the game screen.
    std::ofstream(dir + "/seed.json") << R"({"isClear": 4, "GoldManager.gem": 5, "attend-day-key": 999999,
        "newMark_61": 1, "newMark_60": 1, "newMark_57": 1})";
    test::ChildProcess service({kService, "--port", "0", "--coupons", dir + "/coupons.json"});
    const std::string line = service.WaitForLine("wobble-service listening on ", 10);
    ASSERT_FALSE(line.empty());
    const std::string url = line.substr(std::string("wobble-service listening on ").size());

    ASSERT_EQ(RunGame(dir, url, EnterCodes({" testGems", "  TestGEMS  ", "NOSUCHCODE"}), 300, true), 0);
    std::string error;
    {
        auto store = SqlitePreferencesStore::Open(dir + "/data", &error);
        ASSERT_TRUE(store) << error;
        EXPECT_EQ(store->GetInt("GoldManager.gem"), 40);
        EXPECT_EQ(store->GetString("CouponManager.coupon"), "TESTGEMS");
    }
    EXPECT_NE(test::ReadFile(dir + "/data/analytics.jsonl").find("\"coupon-TESTGEMS\""), std::string::npos);
    const std::string log = test::ReadFile(dir + "/data/wobble.log");
    const auto used = log.find("message: already used");
    const auto invalid = log.find("message: not valid");
    EXPECT_NE(used, std::string::npos) << log;
    EXPECT_NE(invalid, std::string::npos) << log;
    EXPECT_LT(used, invalid);

    // No service: the code stays unredeemed, nothing is paid, and the player is told.
    ASSERT_EQ(RunGame(dir, "http://127.0.0.1:9", EnterCodes({"OTHERCODE"}), 150, false), 0);
    auto store = SqlitePreferencesStore::Open(dir + "/data", &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->GetInt("GoldManager.gem"), 40);
    EXPECT_EQ(store->GetString("CouponManager.coupon"), "TESTGEMS");
    EXPECT_NE(test::ReadFile(dir + "/data/wobble.log").find("message: the service could not be reached"),
              std::string::npos);
}

}  // namespace
}  // namespace wobble
