// The shop played from the game binary as a player would, taps by path: the day's gem claims with a
// watched ad, and boosts and a page gift with gems.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "monetisation/AdRewardManager.h"
#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

const std::string kGame = std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo";
const std::string kList = "@PopupPurchase/pop_purchase/mc_rect/mc_list/";

// A stage-4 save whose calendar is claimed today (so it does not open over the shop), plus extra keys.
std::string Seed(const std::string& extra) {
    return R"({"isClear": 4, "firstName": "Pip", "petName": "Pip", "UpgradeManager.data": "ball1=1",
        "attend-migrated": 1, "attend-total": 1, "attend-day-key": )" +
           std::to_string(std::time(nullptr) / 86400) + extra + "}";
}

// Plays the script for the frames, offline but for the scenario's ads; the data folder is dir + "/data".
void Play(const std::string& dir, const std::string& seed, const std::string& sim, const std::string& script,
          const char* frames, const std::string& screenshot) {
    std::ofstream(dir + "/seed.json") << seed;
    std::ofstream(dir + "/sim.json") << sim;
    std::ofstream(dir + "/shop.script") << script;
    test::ChildProcess game({kGame, "--headless", "--fast", "--frames", frames, "--scene", "game", "--data-dir",
                             dir + "/data", "--seed", dir + "/seed.json", "--sim", dir + "/sim.json", "--script",
                             dir + "/shop.script", "--service-url", "http://127.0.0.1:9", "--screenshot",
                             screenshot});
    ASSERT_EQ(game.Wait(240), 0) << test::ReadFile(dir + "/data/wobble.log");
}

std::unique_ptr<SqlitePreferencesStore> Save(const std::string& dir) {
    std::string error;
    auto store = SqlitePreferencesStore::Open(dir + "/data", &error);
    EXPECT_TRUE(store) << error;
    return store;
}

TEST(ShopRun, TheFreeGemsAndAWatchedAdPayTenEachAndLeaveTwoOfThreeClaims) {
    const std::string dir = test::MakeTempDir("shoprun-ads");
    Play(dir, Seed(R"(, "GoldManager.gem": 0)"), R"({"ads": {"countdown_sec": 1, "rewarded": {"show": "ok"}}})",
         "at 30 tap @btns_bottom/btn_purchase2\n"
         "at 80 tap " + kList + "shop_gem/slot_ad/btn\n"
         "at 260 tap " + kList + "shop_gem/slot_ad/btn\n",
         "480", "470:" + dir + "/gems.png");
    if (HasFatalFailure()) return;
    const std::string events = test::ReadFile(dir + "/data/analytics.jsonl");
    const auto free_at = events.find(R"("shop-ad-freegem")"), ad_at = events.find(R"("shop-ad-gem")");
    ASSERT_NE(free_at, std::string::npos) << events;
    ASSERT_NE(ad_at, std::string::npos) << events;
    EXPECT_LT(free_at, ad_at);
    EXPECT_NE(test::ReadFile(dir + "/data/ads.jsonl").find(R"("event":"reward")"), std::string::npos);
    auto store = Save(dir);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("GoldManager.gem", -1), 20);
    const auto counts = RewardBag::FromJson(store->GetString(AdRewardManager::kTypesKey));
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->freeGem.remaining, 0);
    EXPECT_EQ(counts->gem.remaining, 2);
}

TEST(ShopRun, GemBoostsAndTheVideoPageGiftPaidAfterTheShopClosed) {
    const std::string dir = test::MakeTempDir("shoprun-boosts");
    // No income (no sec1), so the gold is exactly what the boosts make of it. The reminder gift is
    // taken, so the video page is the gift on offer.
    Play(dir, Seed(R"(, "GoldManager.gem": 150, "GoldManager.gold": "1000", "newMark_61": 1)"), "{}",
         "at 30 tap @btns_bottom/btn_purchase2\n"
         "at 80 tap " + kList + "shop_boost/slot0/btn\n"     // can blast: 200 gems, refused
         "at 110 tap " + kList + "shop_boost/slot1/btn\n"    // double cans: 100 gems
         "at 150 drag 320 900 320 300 20\n"
         "at 200 tap " + kList + "shop_bonus/btn_youtube\n"  // the video page
         "at 230 tap @PopupPurchase/pop_purchase/btn_close\n",  // 0.5 s later
         "380", "120:" + dir + "/boosts.png");
    if (HasFatalFailure()) return;
    const std::string events = test::ReadFile(dir + "/data/analytics.jsonl");
    EXPECT_EQ(events.find(R"("shop-purchase_can_blast")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("shop-purchase_double_cans")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("game-option-youtube")"), std::string::npos) << events;
    EXPECT_NE(test::ReadFile(dir + "/data/urls.jsonl").find("/channel"), std::string::npos);
    auto store = Save(dir);
    ASSERT_TRUE(store);
    // 150 - 100 for the doubling + 30 for the page, paid 2 s after its tap.
    EXPECT_EQ(store->GetInt("GoldManager.gem", -1), 80);
    EXPECT_EQ(ParseDouble(store->GetString("GoldManager.gold")).value_or(-1), 2000.0);
    EXPECT_EQ(store->GetInt("newMark_60", 0), 1);
}

}  // namespace
}  // namespace wobble
