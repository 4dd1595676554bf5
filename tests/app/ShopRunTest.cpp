// The shop played from the game binary as a player would, taps by path: the day's gem claims with a
// watched ad, and boosts and a page gift with gems.
#include <gtest/gtest.h>

#include <ctime>

#include "monetisation/AdRewardManager.h"
#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

const std::string kList = "@PopupPurchase/pop_purchase/mc_rect/mc_list/";

// A stage-4 save whose calendar is claimed today (so it does not open over the shop), plus extra keys.
std::string Seed(const std::string& extra) {
    return R"({"isClear": 4, "firstName": "Pip", "petName": "Pip", "UpgradeManager.data": "ball1=1",
        "attend-migrated": 1, "attend-total": 1, "attend-day-key": )" +
           std::to_string(std::time(nullptr) / 86400) + extra + "}";
}

// Plays the script for the frames on the game screen, offline but for the scenario's ads.
void Play(const test::GameRun& game, const std::string& seed, const std::string& sim,
          const std::string& script, int frames, const std::string& screenshot) {
    ASSERT_EQ(game.Play({.frames = frames,
                         .scene = "game",
                         .seed = seed,
                         .script = script,
                         .sim = sim,
                         .extra = {"--screenshot", screenshot},
                         .max_wall_sec = 240}),
              0)
        << game.Log();
}

TEST(ShopRun, TheFreeGemsAndAWatchedAdPayTenEachAndLeaveTwoOfThreeClaims) {
    const test::GameRun game("shoprun-ads");
    Play(game, Seed(R"(, "GoldManager.gem": 0)"),
         R"({"ads": {"countdown_sec": 1, "rewarded": {"show": "ok"}}})",
         "at 30 tap @btns_bottom/btn_purchase2\n"
         "at 80 tap " +
             kList +
             "shop_gem/slot_ad/btn\n"
             "at 260 tap " +
             kList + "shop_gem/slot_ad/btn\n",
         480, "470:" + game.dir + "/gems.png");
    if (HasFatalFailure()) return;
    const std::string events = game.Analytics();
    const auto free_at = events.find(R"("shop-ad-freegem")"), ad_at = events.find(R"("shop-ad-gem")");
    ASSERT_NE(free_at, std::string::npos) << events;
    ASSERT_NE(ad_at, std::string::npos) << events;
    EXPECT_LT(free_at, ad_at);
    EXPECT_NE(game.DataFile("ads.jsonl").find(R"("event":"reward")"), std::string::npos);
    auto store = game.Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("GoldManager.gem", -1), 20);
    const auto counts = RewardBag::FromJson(store->GetString(AdRewardManager::kTypesKey));
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->freeGem.remaining, 0);
    EXPECT_EQ(counts->gem.remaining, 2);
}

TEST(ShopRun, GemBoostsAndTheVideoPageGiftPaidAfterTheShopClosed) {
    const test::GameRun game("shoprun-boosts");
    // No income (no sec1), so the gold is exactly what the boosts make of it. The reminder gift is
    // taken, so the video page is the gift on offer.
    Play(game, Seed(R"(, "GoldManager.gem": 150, "GoldManager.gold": "1000", "newMark_61": 1)"), "{}",
         "at 30 tap @btns_bottom/btn_purchase2\n"
         "at 80 tap " +
             kList +
             "shop_boost/slot0/btn\n"  // can blast: 200 gems, refused
             "at 110 tap " +
             kList +
             "shop_boost/slot1/btn\n"  // double cans: 100 gems
             "at 150 drag 320 900 320 300 20\n"
             "at 200 tap " +
             kList +
             "shop_bonus/btn_youtube\n"                             // the video page
             "at 230 tap @PopupPurchase/pop_purchase/btn_close\n",  // 0.5 s later
         380, "120:" + game.dir + "/boosts.png");
    if (HasFatalFailure()) return;
    const std::string events = game.Analytics();
    EXPECT_EQ(events.find(R"("shop-purchase_can_blast")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("shop-purchase_double_cans")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("game-option-youtube")"), std::string::npos) << events;
    EXPECT_NE(game.DataFile("urls.jsonl").find("/channel"), std::string::npos);
    auto store = game.Store();
    ASSERT_TRUE(store);
    // 150 - 100 for the doubling + 30 for the page, paid 2 s after its tap.
    EXPECT_EQ(store->GetInt("GoldManager.gem", -1), 80);
    EXPECT_EQ(ParseDouble(store->GetString("GoldManager.gold")).value_or(-1), 2000.0);
    EXPECT_EQ(store->GetInt("newMark_60", 0), 1);
}

}  // namespace
}  // namespace wobble
