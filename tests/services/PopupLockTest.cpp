/*
 * Checks the notice shown when something is still locked. A refused escape check opens it from the
 * economy side, through a link rather than a direct call, with its message translated when the
 * text table knows it. The second test opens the popup directly and closes it by button, dim and
 * back key, counting the close signal to show that it is raised once each time.
 */
#include "services/PopupLock.h"

#include <gtest/gtest.h>

#include "economy/EconomyLinks.h"
#include "economy/UpgradeManager.h"
#include "platform/scene/Input.h"
#include "platform/ui/Text.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

class PopupLockTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        // Every sound file is reported as present, so players are created without real audio
        // files.
        audio.exists = [](const std::string&) { return true; };
        audio_device = &audio;
        // The fake device is installed before the base set-up runs, so anything there that asks
        // for audio finds it.
        ScreenFixture::SetUp();
        test::ResetSoundState();
        PopupLock::Register();
    }
    void TearDown() override {
        test::ResetSoundState();
        ScreenFixture::TearDown();
    }
    static std::string Message(PopupLock& popup) { return Label(popup, "pop_lock/tf"); }
    static std::string Label(PopupLock& popup, const char* path) {
        Node* n = popup.node()->Find(path);
        Text* text = n ? n->GetComponent<Text>() : nullptr;
        // A missing node or text gives a readable message instead of a crash, so a renamed path
        // shows up in the failed comparison.
        return text ? text->text : "(no text at " + std::string(path) + ")";
    }
    test::FakeAudioDevice audio;
};

TEST_F(PopupLockTest, RefusedEscapeOpensTheNoticeInThePlayersLanguage) {
    LocalizingManager::SetLanguage("fr");
    PrepareAnalytics();
    EXPECT_FALSE(UpgradeManager::CheckEscape());  // a new game is far below progress 20
    auto* popup = PopupManager::GetInstance().Get<PopupLock>(PopupLock::kName);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->node()->ActiveInHierarchy());
    EXPECT_EQ(Message(*popup), "Débloqué au niveau 20");
    // Compared with the table's own entry, so a changed French wording for the button does not
    // break this test.
    EXPECT_EQ(Label(*popup, "pop_lock/btn_ask_done/tf_label"), LocalizingManager::GetStr("common_ok"));
    EXPECT_EQ(analytics.events.back(), "PopLock");
    test::FakePlayer* cannot = audio.PlayerFor("sound_cannot");
    ASSERT_NE(cannot, nullptr);
    // Exactly one start: opening the notice must not play its sound twice.
    EXPECT_EQ(cannot->starts, 1);
    EXPECT_FLOAT_EQ(cannot->volume, 1);

    // A message the text table does not know shows as it is.
    Links().show_lock_notice("Coming soon");
    EXPECT_EQ(Message(*popup), "Coming soon");
}

TEST_F(PopupLockTest, ClosesOnOkOnTheDimAndOnBack) {
    for (const char* way : {"pop_lock/btn_ask_done", "btn_dimmed", "back"}) {
        SCOPED_TRACE(way);
        PopupLock* popup = PopupLock::Create();
        ASSERT_NE(popup, nullptr);
        popup->SetText("Unlock at Level 20");
        int closes = 0;
        // Connected anew in each round and dropped at its end, so closes never counts an earlier
        // showing.
        ScopedConnection counting = popup->OnClose.Add([&] { ++closes; });
        Frames(10);  // the entry animation
        if (std::string(way) == "back") {
            // The back key goes through the input queue, so it needs a frame before it has any
            // effect.
            Input::Get().BackKey();
            InputFrame();
        } else {
            Tap(*popup->node(), way);
        }
        EXPECT_FALSE(popup->node()->ActiveInHierarchy());
        EXPECT_EQ(closes, 1);
    }
}

}  // namespace
}  // namespace wobble
