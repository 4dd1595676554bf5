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
        audio.exists = [](const std::string&) { return true; };
        audio_device = &audio;
        ScreenFixture::SetUp();
        test::ResetSoundState();
        Input::Get().Reset();
        PopupLock::Register();
    }
    void TearDown() override {
        test::ResetSoundState();
        ScreenFixture::TearDown();
    }
    void Frame() {
        Input::Get().BeginFrame();
        Frames(1);
        Input::Get().EndFrame();
    }
    // A real tap where the element is drawn once the entry animation ended.
    void Tap(PopupLock& popup, const std::string& path) {
        Node* n = popup.node()->Find(path);
        ASSERT_NE(n, nullptr) << path;
        // The dim lies under the panel: touch it near the bottom corner.
        const Vec2 at = path == "btn_dimmed" ? Vec2{-300, -540} : n->LocalToWorld({0, 0});
        Input::Get().PointerDown(1, at);
        Input::Get().PointerUp(1, at);
        Frame();
    }
    static std::string Message(PopupLock& popup) { return Label(popup, "pop_lock/tf"); }
    static std::string Label(PopupLock& popup, const char* path) {
        Node* n = popup.node()->Find(path);
        Text* text = n ? n->GetComponent<Text>() : nullptr;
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
    EXPECT_EQ(Label(*popup, "pop_lock/btn_ask_done/tf_label"), LocalizingManager::GetStr("common_ok"));
    EXPECT_EQ(analytics.events.back(), "PopLock");
    test::FakePlayer* cannot = audio.PlayerFor("sound_cannot");
    ASSERT_NE(cannot, nullptr);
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
        ScopedConnection counting = popup->OnClose.Add([&] { ++closes; });
        Frames(10);  // the entry animation
        if (std::string(way) == "back") {
            Input::Get().BackKey();
            Frame();
        } else {
            Tap(*popup, way);
        }
        EXPECT_FALSE(popup->node()->ActiveInHierarchy());
        EXPECT_EQ(closes, 1);
    }
}

}  // namespace
}  // namespace wobble
