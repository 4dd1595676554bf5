/*
 * Checks that a store which cannot save leads to one notice to the player, held back until a scene
 * that can show it, and that a working store leads to none. The links are replaced so that the
 * scene is a plain member and notices land in a list.
 */
#include "economy/SaveNotice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/EconomyLinks.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class SaveNoticeTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Links().current_scene_name = [this] { return scene; };
        Links().show_lock_notice = [this](const std::string& text) { shown.push_back(text); };
    }
    void TearDown() override {
        SaveNotice::Uninstall();
        GameFixture::TearDown();
    }
    std::string scene = "init";
    std::vector<std::string> shown;
};

TEST_F(SaveNoticeTest, AnUnsavedRunIsToldOnceOnTheFirstScreenThatCanShowIt) {
    memory_prefs.SetSaveProblem("prefs.sqlite3 cannot be written");
    SaveNotice::Install();
    StepFrames(5);
    EXPECT_TRUE(shown.empty());  // the splash has no popups
    scene = "title";
    StepFrames(1);
    scene = "game";
    StepFrames(5);
    // Six frames on two scenes give one entry, so a scene change does not repeat it.
    EXPECT_EQ(shown, std::vector<std::string>{"save_not_kept"});
}

TEST_F(SaveNoticeTest, ASavedRunHearsNothing) {
    SaveNotice::Install();
    scene = "game";
    StepFrames(5);
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace wobble
