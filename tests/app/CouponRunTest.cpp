// Coupons entered in a headless game against wobble-service with a table of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/SqlitePreferencesStore.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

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

// A run on the save, in real time so each answer is in before the next code (80 frames are 1.3 s);
// the first run starts from the seed.
int RunGame(const test::GameRun& game, const std::string& url, const std::string& script, int frames,
            const std::string& seed = "") {
    return game.Play({.frames = frames,
                      .scene = "game",
                      .seed = seed,
                      .script = script,
                      .service_url = url,
                      .fast = false});
}

TEST(CouponRun, ACodeFromTheTablePaysOnceAndTheRestChangeNothing) {
    const test::GameRun game("couponrun");
    std::ofstream(game.dir + "/coupons.json") << R"({"coupons": {"TESTGEMS": 35}})";
    const test::ServiceProcess service({"--coupons", game.dir + "/coupons.json"});
    ASSERT_FALSE(service.Url().empty());

    // Today's attendance counts as taken, so the calendar does not open by itself over the game screen.
    ASSERT_EQ(RunGame(game, service.Url(), EnterCodes({" testGems", "  TestGEMS  ", "NOSUCHCODE"}), 300,
                      R"({"isClear": 4, "GoldManager.gem": 5, "attend-day-key": 999999,
                          "newMark_61": 1, "newMark_60": 1, "newMark_57": 1})"),
              0);
    {
        auto store = game.Store();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("GoldManager.gem"), 40);
        EXPECT_EQ(store->GetString("CouponManager.coupon"), "TESTGEMS");
    }
    EXPECT_NE(game.Analytics().find("\"coupon-TESTGEMS\""), std::string::npos);
    const std::string log = game.Log();
    const auto used = log.find("message: already used");
    const auto invalid = log.find("message: not valid");
    EXPECT_NE(used, std::string::npos) << log;
    EXPECT_NE(invalid, std::string::npos) << log;
    EXPECT_LT(used, invalid);

    // No service: the code stays unredeemed, nothing is paid, and the player is told.
    ASSERT_EQ(RunGame(game, test::kOfflineUrl, EnterCodes({"OTHERCODE"}), 150), 0);
    auto store = game.Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("GoldManager.gem"), 40);
    EXPECT_EQ(store->GetString("CouponManager.coupon"), "TESTGEMS");
    EXPECT_NE(game.Log().find("message: the service could not be reached"), std::string::npos);
}

}  // namespace
}  // namespace wobble
