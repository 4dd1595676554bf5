// The cycling ride played from the game binary as a player would: a stage-2 save, one tap on the cycling
// button, and the ride through the factory that pays one can.
#include <gtest/gtest.h>

#include "economy/UpgradeManager.h"
#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/GameFixture.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

constexpr const char* kUpgrades = "ball1=3;quality1=4";

class EndingRun : public test::GameFixture {};

TEST_F(EndingRun, TheCyclingButtonPaysOneCan) {
    memory_prefs.SetString("UpgradeManager.data", kUpgrades);
    const double can = UpgradeManager::GetTotalValue(UpgradeManager::kFamilyQuality);
    ASSERT_GT(can, 0);

    const test::GameRun game("endingrun");
    ASSERT_EQ(
        game.Play(
            {.frames = 900,
             .scene = "game",
             .seed = R"({"isClear": 2, "firstName": "Pip", "petName": "Pip", "tutori_newMark": "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", "UpgradeManager.data": ")" +
                     std::string(kUpgrades) + R"(", "GoldManager.gold": "100"})",
             .script = "at 30 tap @btns_bottom/btn_cycling\n",
             .max_wall_sec = 180}),
        0);
    const std::string log = game.Analytics();
    const auto cicle = log.find(R"({"name":"game-cicle","param":{"isPremium":"false"})");
    const auto retry = log.find(R"("ending2-retry")");
    ASSERT_NE(cicle, std::string::npos) << log;
    ASSERT_NE(retry, std::string::npos) << log;
    EXPECT_LT(cicle, retry);
    EXPECT_EQ(log.find(R"("ending2-retry")", retry + 1), std::string::npos);  // one ride, one end
    auto store = game.Store();
    ASSERT_TRUE(store);
    // No production without sec1: the gold grew by exactly one can.
    EXPECT_DOUBLE_EQ(ParseDouble(store->GetString("GoldManager.gold")).value_or(0), 100 + can);
}

}  // namespace
}  // namespace wobble
