/*
 * Checks the options popup from the tap down to what it changes: saved switches, sound, reminders,
 * browser links and the popups it leads to. Taps go through the shared screen fixture, while
 * audio, notifications and browser are fakes that record what reached them. A switch is judged
 * both by its saved key and by how it is drawn, since the two can drift apart. The language and
 * coupon popups hide the options while they are open, the reset dialog sits over them, and a
 * completed language choice or reset leaves for the title scene.
 */
#include "services/PopupOption.h"

#include <gtest/gtest.h>

#include "app/Boot.h"
#include "economy/GameData.h"
#include "monetisation/ShopBonus.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scene/SceneGame.h"
#include "services/HapticManager.h"
#include "services/LocalizingManager.h"
#include "services/PopupCoupon.h"
#include "services/PopupLocal.h"
#include "services/PopupReset.h"
#include "services/SoundManager.h"
#include "shell/GameSceneManager.h"
#include "shell/PopupManager.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/FakeBrowser.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

class PopupOptionTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        audio.exists = [](const std::string&) { return true; };
        audio_device = &audio;
        notifications = &notify;
        browser = &fake_browser;
        // The fakes are plugged in before the base set-up, which may already use the services
        // behind them.
        ScreenFixture::SetUp();
        test::ResetSoundState();
        PopupOption::Register();
        // The popups that options can open are registered as well, because the taps below look
        // them up and create them by name.
        PopupReset::Register();
        PopupLocal::Register();
        PopupCoupon::Register();
        // Gives the scene name a known start, so a later "SceneTitle" proves a change and "game"
        // proves there was none.
        GameSceneManager::GetInstance().SetSceneName("game");
    }
    void TearDown() override {
        for (const char* name : {PopupOption::kName, PopupReset::kName, "PopupLocal", PopupCoupon::kName})
            PopupManager::UnregisterPopup(name);
        // The hook is static and one test stores a lambda there that refers to a local counter, so
        // it must not survive that test.
        PopupOption::attach_shop_bonus = nullptr;
        test::ResetSoundState();
        ScreenFixture::TearDown();
    }
    // Returns a reference that the tests go on using after the popup has closed, which relies on
    // closing hiding the popup and keeping the object.
    PopupOption& Open() {
        PopupOption* popup = PopupOption::Create();
        EXPECT_NE(popup, nullptr);
        Frames(10);  // the entry animation
        return *popup;
    }
    // Takes the colour of an image first and of a text otherwise. A wrong path records a failure
    // and returns a default colour instead of dereferencing null.
    static Color Colour(PopupOption& p, const std::string& path) {
        Node* n = p.node()->Find("pop_option/" + path);
        if (auto* image = n ? n->GetComponent<Image>() : nullptr) return image->color;
        if (auto* text = n ? n->GetComponent<Text>() : nullptr) return text->style.color;
        ADD_FAILURE() << "no graphic at " << path;
        return {};
    }
    // Whether the switch under button is drawn off: its label grey, its knob on the left.
    static bool DrawnOff(PopupOption& p, const std::string& button) {
        // An exact float comparison is enough here, since the grey is assigned as it stands. It
        // also needs the normal label colour to have a different red.
        const bool grey = Colour(p, button + "/tf_label").r == PopupOption::kGrey;
        const bool left = p.node()->Find("pop_option/" + button + "/switch/img_knob")->position.x < 0;
        // Each call also checks that the two signs agree, so a switch whose label and knob
        // contradict each other fails even when the caller's own expectation holds.
        EXPECT_EQ(grey, left) << button;
        return grey;
    }
    bool Visible(PopupBase* p) { return p && p->node()->ActiveInHierarchy(); }

    test::FakeAudioDevice audio;
    test::FakeNotificationService notify;
    test::FakeBrowser fake_browser{loop};
};

TEST_F(PopupOptionTest, EachSwitchFlipsItsKeyAndIsDrawnByItAndATapBackRestoresIt) {
    struct Case {
        const char* button;
        const char* key;
        // Mute is the inverted one: its key is 0 while the switch is drawn on, whereas music and
        // vibration store 1.
        int on_value;  // the key's value while the switch is on
    };
    const Case cases[] = {
        {"btn_mute", "option_mute", 0}, {"btn_music", "BGM", 1}, {"btn_vibration", "VIBRATION", 1}};
    PopupOption& popup = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The track colour is taken before the first tap, so the way back is compared with the
        // real starting colour and not with a fixed number.
        const Color track = Colour(popup, std::string(c.button) + "/switch");
        EXPECT_FALSE(DrawnOff(popup, c.button));
        Tap(*popup.node(), std::string("pop_option/") + c.button);
        // For mute 1 - 0 gives 1, for music 1 - 1 gives 0. The fallback -1 matches neither, so a
        // key that was never written fails too.
        EXPECT_EQ(memory_prefs.GetInt(c.key, -1), 1 - c.on_value);
        EXPECT_TRUE(DrawnOff(popup, c.button));
        // The knob is left out of the greying and stays white in both positions.
        EXPECT_EQ(Colour(popup, std::string(c.button) + "/switch/img_knob"), (Color{1, 1, 1, 1}));
        Tap(*popup.node(), std::string("pop_option/") + c.button);
        EXPECT_EQ(memory_prefs.GetInt(c.key, -1), c.on_value);
        EXPECT_FALSE(DrawnOff(popup, c.button));
        EXPECT_EQ(Colour(popup, std::string(c.button) + "/switch"), track);  // the green comes back
    }
    // The saved switches draw the same on the next showing (a restart reads the same keys).
    Tap(*popup.node(), "pop_option/btn_vibration");
    popup.Close();
    Frames(5);
    PopupOption& again = Open();
    EXPECT_TRUE(DrawnOff(again, "btn_vibration"));
    // The service itself has to follow the saved key, not just the drawing.
    EXPECT_FALSE(HapticManager::isEnabled());
}

TEST_F(PopupOptionTest, MutingTwiceGivesEverySoundItsVolumeBack) {
    SoundManager& sound = SoundManager::GetInstance();
    // Both sounds are started before the popup opens, so there are live players for the switches
    // to act on.
    sound.PlayBGM("sound_bgm_game", 0.3f);
    sound.PlaySFX("sound_cash", 0.8f);
    test::FakePlayer* music = audio.PlayerFor("sound_bgm_game");
    test::FakePlayer* cash = audio.PlayerFor("sound_cash");
    ASSERT_TRUE(music && cash);
    const float music_volume = music->volume, cash_volume = cash->volume;
    PopupOption& popup = Open();
    Tap(*popup.node(), "pop_option/btn_mute");
    EXPECT_TRUE(music->mute);
    EXPECT_TRUE(cash->mute);
    Tap(*popup.node(), "pop_option/btn_mute");
    EXPECT_FALSE(music->mute);
    EXPECT_FALSE(cash->mute);
    // Muting sets a flag on each player and must leave the volume alone; a mute done by setting
    // the volume to zero would lose the value it had.
    EXPECT_FLOAT_EQ(music->volume, music_volume);
    EXPECT_FLOAT_EQ(cash->volume, cash_volume);
    // Music off keeps the music playing at no volume; on brings its volume back.
    Tap(*popup.node(), "pop_option/btn_music");
    EXPECT_FLOAT_EQ(music->volume, 0);
    Tap(*popup.node(), "pop_option/btn_music");
    EXPECT_FLOAT_EQ(music->volume, music_volume);
}

TEST_F(PopupOptionTest, RemindersAskForPermissionAndARefusalStaysGrey) {
    PopupOption& popup = Open();
    EXPECT_TRUE(DrawnOff(popup, "btn_notifi"));  // a new game has not said yes yet
    notify.grant = false;
    // Called directly and back to back, so no frame runs between the two and the first question is
    // still open when the second press comes.
    popup.OnClickNotifi();
    popup.OnClickNotifi();  // a second tap before the answer does not ask again
    Frames(2);
    EXPECT_EQ(notify.permission_requests, 1);
    EXPECT_TRUE(DrawnOff(popup, "btn_notifi"));
    EXPECT_FALSE(GameData::OptionNotifi());

    notify.grant = true;
    Tap(*popup.node(), "pop_option/btn_notifi");
    Frames(2);
    EXPECT_TRUE(GameData::OptionNotifi());
    EXPECT_FALSE(DrawnOff(popup, "btn_notifi"));
    // Saying yes also schedules the reminders, and switching off below has to take them out again.
    EXPECT_FALSE(notify.pending.empty());

    Tap(*popup.node(), "pop_option/btn_notifi");  // on → off at once, without a question
    // Two requests in all: the refused one and the granted one. Switching off must not add a
    // third.
    EXPECT_EQ(notify.permission_requests, 2);
    EXPECT_FALSE(GameData::OptionNotifi());
    EXPECT_TRUE(DrawnOff(popup, "btn_notifi"));
    EXPECT_TRUE(notify.pending.empty());

    // An answer that comes after the popup was closed and the layer emptied finds nothing to draw.
    Tap(*popup.node(), "pop_option/btn_notifi");
    // The popup goes away while the question is open. The answer must still be stored, without
    // touching the popup that asked.
    ResetScreens();
    Frames(2);
    EXPECT_TRUE(GameData::OptionNotifi());
}

TEST_F(PopupOptionTest, TheLanguagePickerComesBackToOptionsOrReloadsTheTitleInTheNewLanguage) {
    PopupOption& popup = Open();
    Tap(*popup.node(), "pop_option/btn_local");
    auto* picker = PopupManager::GetInstance().Get<PopupLocal>("PopupLocal");
    EXPECT_TRUE(Visible(picker));
    EXPECT_FALSE(Visible(&popup));
    EXPECT_EQ(analytics.events.back(), "game-local");
    Frames(10);
    // Closing without a choice brings the hidden options back and leaves the scene as it is.
    Tap(*picker->node(), "pop_local/btn_close");
    EXPECT_TRUE(Visible(&popup));
    EXPECT_EQ(GameSceneManager::GetInstance().GetSceneName(), "game");

    Frames(10);
    Tap(*popup.node(), "pop_option/btn_local");
    Frames(10);
    // The picker pointer from the first showing is used again, so the second showing must reuse
    // the same object.
    Tap(*picker->node(), "pop_local/btn_fr");
    // After a real choice the options must stay hidden, unlike after a plain close, because the
    // title is loaded instead.
    EXPECT_FALSE(Visible(&popup));
    EXPECT_FALSE(Visible(picker));
    EXPECT_EQ(GameData::OptionLocalizing(), "fr");
    EXPECT_EQ(LocalizingManager::GetCurrentLanguage(), "fr");
    EXPECT_EQ(GameSceneManager::GetInstance().GetSceneName(), "SceneTitle");
}

TEST_F(PopupOptionTest, TheCouponPopupHidesOptionsUntilItCloses) {
    PopupOption& popup = Open();
    Tap(*popup.node(), "pop_option/shop_bonus/btn_coupon");
    auto* coupon = PopupManager::GetInstance().Get<PopupCoupon>(PopupCoupon::kName);
    EXPECT_TRUE(Visible(coupon));
    EXPECT_FALSE(Visible(&popup));
    EXPECT_EQ(analytics.events.back(), "game-coupon(option)");
    Frames(10);
    Tap(*coupon->node(), "pop_coupon/btn_close");
    EXPECT_TRUE(Visible(&popup));

    // Once the shop's bonus section exists it takes the section over.
    int attached = 0;
    PopupOption::attach_shop_bonus = [&](PopupOption&, Node& bonus) {
        EXPECT_EQ(bonus.Name(), "shop_bonus");
        ++attached;
    };
    // The popup was opened without the hook, so it is closed and shown again to have the hook
    // called.
    popup.Close();
    Frames(5);
    PopupOption& again = Open();
    EXPECT_EQ(attached, 1);
    Tap(*again.node(), "pop_option/shop_bonus/btn_coupon");  // bound by the section now, not here
    // With the hook in place the popup leaves the coupon button alone, so the tap opens nothing
    // and the options stay visible.
    EXPECT_TRUE(Visible(&again));
}

TEST_F(PopupOptionTest, LinksOpenTheBonusPagesAndTheWebSiteInTheBrowser) {
    struct Case {
        const char* button;
        std::string url;
        const char* event;  // nullptr: none
    };
    const Case cases[] = {{"btn_youtube_circle", YoutubeButton::ChannelUrl(), nullptr},
                          {"btn_facebook_circle", LikeButton::PageUrl(), "game-link-facebook"},
                          {"btn_more", Services::Settings().share_url, "game-link-more"}};
    PopupOption& popup = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Remembered before the tap, so that a button without an event can be shown to have added
        // nothing.
        const std::size_t events = analytics.events.size();
        Tap(*popup.node(), std::string("pop_option/") + c.button);
        ASSERT_FALSE(fake_browser.urls.empty());
        EXPECT_EQ(fake_browser.urls.back(), c.url);
        // The address also has to pass the browser's own filter, which the fake might not apply.
        EXPECT_TRUE(IsAllowedBrowserUrl(c.url));
        if (c.event) {
            EXPECT_EQ(analytics.events.back(), c.event);
        } else {
            EXPECT_EQ(analytics.events.size(), events);
        }
    }
    // One page per button: no tap may open a second one.
    EXPECT_EQ(fake_browser.urls.size(), 3u);
}

TEST_F(PopupOptionTest, ACompletedResetClosesOptionsForTheTitleAndACancelledOneKeepsThem) {
    PopupOption& popup = Open();
    Tap(*popup.node(), "pop_option/btn_reset");
    auto* dialog = PopupManager::GetInstance().Get<PopupReset>(PopupReset::kName);
    EXPECT_TRUE(Visible(dialog));
    EXPECT_TRUE(Visible(&popup));  // the dialog sits over the options
    Frames(10);
    Tap(*dialog->node(), "root/btn_close");
    // Cancelling ends only the dialog; the options under it were never hidden.
    EXPECT_TRUE(Visible(&popup));
    EXPECT_EQ(GameSceneManager::GetInstance().GetSceneName(), "game");

    Tap(*popup.node(), "pop_option/btn_reset");
    Frames(10);
    Tap(*dialog->node(), "root/btn_reset");  // offline: no interstitial, the reset follows at once
    Frames(1);
    EXPECT_FALSE(Visible(dialog));
    // The reset closes the options as well, although the tap went to the dialog.
    EXPECT_FALSE(Visible(&popup));
    EXPECT_EQ(GameSceneManager::GetInstance().GetSceneName(), "SceneTitle");
}

// Greying replaces red, green and blue by a flat 0.45 and keeps alpha; switching it off brings
// back each graphic's own colour. The label shows that this is no darkening, as its red goes up
// from 0.35 to 0.45.
TEST_F(PopupOptionTest, TheGreyIsTheSameOnEveryGraphicAndKeepsAlpha) {
    // A loose tree on the stack is enough, as greying walks the nodes and needs no scene. The root
    // owns its children, so the raw pointers are good as long as root is.
    Node root("row");
    Node* icon = root.AddChild(std::make_unique<Node>("icon"));
    icon->AddComponent<Image>()->color = Color{1, 1, 1, 0.5f};
    Node* label = root.AddChild(std::make_unique<Node>("label"));
    label->AddComponent<Text>()->style.color = Color{0.35f, 0.24f, 0.17f, 1};
    PopupOption::SetGrey(root, true);
    EXPECT_EQ(icon->GetComponent<Image>()->color, (Color{0.45f, 0.45f, 0.45f, 0.5f}));
    EXPECT_EQ(label->GetComponent<Text>()->style.color, (Color{0.45f, 0.45f, 0.45f, 1}));
    PopupOption::SetGrey(root, false);
    EXPECT_EQ(icon->GetComponent<Image>()->color, (Color{1, 1, 1, 0.5f}));
    EXPECT_EQ(label->GetComponent<Text>()->style.color, (Color{0.35f, 0.24f, 0.17f, 1}));
}

TEST_F(PopupOptionTest, TheGameScreensButtonOpensOptionsOnlyWhileThePetIsIdle) {
    // Set before the boot, so the game scene starts from this progress.
    GameData::SetIsClear(2);
    Boot boot;
    boot.Start();
    World::Get().LoadScene("SceneGame");
    World::Get().EndFrame();
    Frames(10);
    SceneGame* game = SceneGame::GetInstance();
    ASSERT_NE(game, nullptr);
    Node& scene = *game->node();
    // Looks the popup up anew on each call, because it does not exist until the second tap has
    // opened it.
    auto options = [] {
        return dynamic_cast<PopupOption*>(PopupManager::GetInstance().Get(PopupOption::kName));
    };

    game->OnClickBall();  // the ball game is on
    ASSERT_NE(game->State(), GameState::NONE);
    Tap(scene, "UI/ui_right/btn_option");
    EXPECT_FALSE(PopupManager::GetInstance().IsOpenedPopup());
    // Ends the activity by hand, so the state is the only thing that changed between the refused
    // tap and the accepted one.
    game->state_game = GameState::NONE;
    Tap(scene, "UI/ui_right/btn_option");
    ASSERT_NE(options(), nullptr);
    EXPECT_TRUE(options()->node()->ActiveInHierarchy());
    EXPECT_EQ(analytics.events.back(), "game-option");
    // The screens are emptied while the booted services still run; stopping the boot comes last.
    ResetScreens();
    boot.Stop();
}

}  // namespace
}  // namespace wobble
