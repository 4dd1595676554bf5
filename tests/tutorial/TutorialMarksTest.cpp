#include "tutorial/TutorialMarks.h"

#include <gtest/gtest.h>

#include "scene/CustomDataManager.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class TutorialMarksResetTest : public test::GameFixture {};

TEST_F(TutorialMarksResetTest, AFullResetClearsTheLoadedMarksForGood) {
    memory_prefs.SetString("tutori_newMark", "0,1,1");
    EXPECT_TRUE(TutorialMarks::Get(2));
    TutorialMarks::Set(60);

    // The next mark after the reset is the only one set, not the old ones written back.
    CustomDataManager::GetInstance().Reset();
    EXPECT_FALSE(TutorialMarks::Get(2));
    TutorialMarks::Set(5);
    std::string want;
    for (int i = 0; i < TutorialMarks::kCount; ++i) want += std::string(i ? "," : "") + (i == 5 ? "1" : "0");
    EXPECT_EQ(memory_prefs.GetString("tutori_newMark"), want);
}

}  // namespace
}  // namespace wobble
