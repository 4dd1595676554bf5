#include "progression/EscapeSequence.h"

#include <gtest/gtest.h>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class EscapeSequenceTest : public test::GameFixture {};

TEST_F(EscapeSequenceTest, AStoryEscapePaidButNotRewardedIsCompletedOnceOnTheNextStart) {
    struct Case {
        const char* what;
        int stage;
        const char* upgrades;
        bool mended;
    };
    const Case cases[] = {
        {"killed during the sequence", 4, "ball1=1;key=1", true},
        {"killed between the payment and the stage", 2, "ball1=1;key=1", true},
        {"a save at stage 4 that never bought it", 4, "ball1=1", false},
        {"rewarded already", 5, "ball1=1;key=1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_prefs.DeleteAll();
        test::ResetGameState();
        memory_prefs.SetInt("isClear", c.stage);
        memory_prefs.SetString("UpgradeManager.data", c.upgrades);
        EXPECT_EQ(EscapeSequence::MendInterruptedStoryEscape(), c.mended);
        EXPECT_FALSE(EscapeSequence::MendInterruptedStoryEscape());  // never twice
        EXPECT_EQ(GoldManager::GetInstance().Key(), c.mended ? 10 : 0);
        EXPECT_EQ(memory_prefs.GetInt("GoldManager.key", 0), c.mended ? 10 : 0);
        EXPECT_EQ(GameData::IsClear(), c.mended ? 5 : c.stage);
    }
}

}  // namespace
}  // namespace wobble
