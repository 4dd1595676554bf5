/*
 * Checks the question shown before the app quits: every way of declining closes it and only the
 * yes button quits. One test opens the popup directly, the other starts the app and reaches it
 * with the back key on the game screen. Quitting goes through a replaceable object, here one that
 * counts.
 */
#include "services/PopupExit.h"

#include <gtest/gtest.h>

#include "app/Boot.h"
#include "economy/GameData.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "scene/SceneGame.h"
#include "shell/BackManager.h"
#include "shell/PopupManager.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

// Counts requests instead of ending the process, which would take the test run down with it.
class CountingQuit : public AppQuit {
public:
    void Quit() override { ++quits; }
    int quits = 0;
};

class PopupExitTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        quit = &counting;
        ScreenFixture::SetUp();
        PopupExit::Register();
    }
    void TearDown() override {
        PopupManager::UnregisterPopup(PopupExit::kName);
        ScreenFixture::TearDown();
    }
    // The key press is only queued for input; the frame after it is what handles it.
    void Back() {
        Input::Get().BackKey();
        InputFrame();
    }
    CountingQuit counting;
};

TEST_F(PopupExitTest, NoTheDimAndBackCloseWithoutQuittingAndYesQuits) {
    for (const char* way : {"pop_exit/btn_exit_no", "btn_dimmed", "back"}) {
        SCOPED_TRACE(way);
        // The comparison below covers the whole list, so events from the previous way have to go
        // first.
        analytics.events.clear();
        auto* popup = PopupManager::GetInstance().Open<PopupExit>(PopupExit::kName);
        ASSERT_NE(popup, nullptr);
        Frames(10);
        if (std::string(way) == "back")
            Back();
        else
            Tap(*popup->node(), way);
        EXPECT_FALSE(popup->node()->ActiveInHierarchy());
        // Tapping the dimmed background and pressing back are reported exactly like the no button.
        EXPECT_EQ(analytics.events, (std::vector<std::string>{"popExit", "popExit-no"}));
    }
    EXPECT_EQ(counting.quits, 0);

    auto* popup = PopupManager::GetInstance().Open<PopupExit>(PopupExit::kName);
    Frames(10);
    Tap(*popup->node(), "pop_exit/btn_exit_yes");
    EXPECT_EQ(counting.quits, 1);
    EXPECT_EQ(analytics.events.back(), "popExit-yes");
}

TEST_F(PopupExitTest, TheBackKeyOnTheBareGameScreenAsksToQuit) {
    GameData::SetIsClear(2);
    Boot boot;
    boot.Start();
    World::Get().LoadScene("SceneGame");
    // Completes the scene change, so that SceneGame exists when the frames below run.
    World::Get().EndFrame();
    Frames(10);
    ASSERT_NE(SceneGame::GetInstance(), nullptr);
    Back();
    ASSERT_TRUE(PopupManager::GetInstance().IsOpenedPopup());
    // Get shows a popup, so it is asked only while the question is up.
    auto* popup = dynamic_cast<PopupExit*>(PopupManager::GetInstance().Get(PopupExit::kName));
    ASSERT_NE(popup, nullptr);
    Frames(10);
    Back();  // back on the question is its no
    EXPECT_FALSE(popup->node()->ActiveInHierarchy());
    EXPECT_EQ(analytics.events.back(), "popExit-no");
    EXPECT_EQ(counting.quits, 0);
    // The screens are taken down while the app is still started, and only then is it stopped.
    ResetScreens();
    boot.Stop();
}

}  // namespace
}  // namespace wobble
