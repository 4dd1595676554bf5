// The cycling ride played from the game binary as a player would: a stage-2 save, one tap on the cycling
// button, and the ride through the factory that pays one can.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "economy/UpgradeManager.h"
#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GameFixture.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

const std::string kGame = std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo";
constexpr const char* kUpgrades = "ball1=3;quality1=4";

class EndingRun : public test::GameFixture {};

TEST_F(EndingRun, TheCyclingButtonPaysOneCan) {
    memory_prefs.SetString("UpgradeManager.data", kUpgrades);
    const double can = UpgradeManager::GetTotalValue(UpgradeManager::kFamilyQuality);
    ASSERT_GT(can, 0);

    const std::string dir = test::MakeTempDir("endingrun");
    const std::string data = dir + "/data";
    std::ofstream(dir + "/seed.json") << R"({"isClear": 2, "firstName": "Pip", "petName": "Pip", "tutori_newMark": "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1",
        "UpgradeManager.data": ")" << kUpgrades
                                      << R"(", "GoldManager.gold": "100"})";
    std::ofstream(dir + "/ride.script") << "at 30 tap @btns_bottom/btn_cycling\n";
    {
        test::ChildProcess game({kGame, "--headless", "--fast", "--frames", "900", "--scene", "game",
                                 "--data-dir", data, "--seed", dir + "/seed.json", "--script",
                                 dir + "/ride.script", "--service-url", "http://127.0.0.1:9"});
        ASSERT_EQ(game.Wait(180), 0);
    }
    std::ifstream in(data + "/analytics.jsonl");
    std::stringstream events;
    events << in.rdbuf();
    const std::string log = events.str();
    const auto cicle = log.find(R"({"name":"game-cicle","param":{"isPremium":"false"})");
    const auto retry = log.find(R"("ending2-retry")");
    ASSERT_NE(cicle, std::string::npos) << log;
    ASSERT_NE(retry, std::string::npos) << log;
    EXPECT_LT(cicle, retry);
    EXPECT_EQ(log.find(R"("ending2-retry")", retry + 1), std::string::npos);  // one ride, one end
    std::string error;
    auto store = SqlitePreferencesStore::Open(data, &error);
    ASSERT_TRUE(store) << error;
    // No production without sec1: the gold grew by exactly one can.
    EXPECT_DOUBLE_EQ(ParseDouble(store->GetString("GoldManager.gold")).value_or(0), 100 + can);
}

}  // namespace
}  // namespace wobble
