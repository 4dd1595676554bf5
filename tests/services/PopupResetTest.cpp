/*
 * Checks that the reset dialog wipes the save once and keeps a bought ad removal, and that closing
 * it changes nothing. Each round fills the saved values by hand, taps through the dialog and then
 * looks at the keys, the reset signal and the analytics. Done() tells a completed reset from a
 * mere close, since the dialog is hidden after both.
 */
#include "services/PopupReset.h"

#include <gtest/gtest.h>

#include "economy/GoldManager.h"
#include "monetisation/AdEntitlement.h"
#include "monetisation/AdMobManager.h"
#include "scene/CustomDataManager.h"
#include "shell/PopupManager.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

class PopupResetTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        audio.exists = [](const std::string&) { return true; };
        audio_device = &audio;
        ScreenFixture::SetUp();
        test::ResetSoundState();
        PopupReset::Register();
        AdMobManager::InstallLinks();  // the reset keeps an owned ad removal through these
    }
    void TearDown() override {
        PopupManager::UnregisterPopup(PopupReset::kName);
        test::ResetSoundState();
        ScreenFixture::TearDown();
    }
    // The dialog is still read after it has closed, so hiding must not destroy it.
    PopupReset& Open() {
        PopupReset* dialog = PopupReset::Create();
        EXPECT_NE(dialog, nullptr);
        Frames(10);
        return *dialog;
    }
    test::FakeAudioDevice audio;
};

TEST_F(PopupResetTest, ResetWipesTheSaveButAnOwnedAdRemovalAndClosesOnce) {
    for (const bool owned : {false, true}) {
        SCOPED_TRACE(owned ? "ad removal owned" : "no ad removal");
        // The second round must not start from what the first one left, above all the ad removal
        // key.
        memory_prefs.DeleteAll();
        memory_prefs.SetInt("isClear", 4);
        memory_prefs.SetInt("option_mute", 1);
        memory_prefs.SetString("petName", "Pip");
        memory_prefs.SetString("CouponManager.coupon", "WOBBLEROO");
        if (owned) memory_prefs.SetInt(AdEntitlement::kKey, 1);
        // The key above was written straight into the prefs, so the sound manager has to be told
        // separately that it is muted.
        SoundManager::GetInstance().ApplyMute(true);
        int resets = 0;
        // Counts how often the rest of the game is told to reset its data; the connection ends
        // with the round.
        ScopedConnection counting = CustomDataManager::GetInstance().OnReset().Add([&] { ++resets; });
        analytics.events.clear();

        PopupReset& dialog = Open();
        Tap(*dialog.node(), "root/btn_reset");
        // Called directly because the dialog is already finishing, and a tap might no longer reach
        // the button.
        dialog.OnClickReset();  // a second press: nothing more
        Frames(1);
        EXPECT_EQ(resets, 1);
        EXPECT_TRUE(dialog.Done());
        EXPECT_FALSE(dialog.node()->ActiveInHierarchy());
        // The exact list also proves that the second press logged nothing.
        EXPECT_EQ(analytics.events, (std::vector<std::string>{"title2-reset", "reset"}));
        // Holds in both rounds: the wipe neither loses a bought removal nor invents one.
        EXPECT_EQ(AdEntitlement::GetInstance().IsRemoved(), owned);
        for (const char* key : {"isClear", "option_mute", "petName", "CouponManager.coupon"})
            EXPECT_FALSE(memory_prefs.HasKey(key)) << key;
        // Wiping the key alone would leave the running sound muted, so a freshly played sound is
        // asked.
        EXPECT_FALSE(SoundManager::GetInstance().PlaySFX("sound_cash")->Mute());  // the wiped mute is off
    }
}

TEST_F(PopupResetTest, CloseAndTheDimKeepEverything) {
    memory_prefs.SetInt("isClear", 4);
    for (const char* way : {"root/btn_close", "btn_dimmed"}) {
        SCOPED_TRACE(way);
        PopupReset& dialog = Open();
        Tap(*dialog.node(), way);
        EXPECT_FALSE(dialog.node()->ActiveInHierarchy());
        // The dialog is gone as after a reset, but it must not report one.
        EXPECT_FALSE(dialog.Done());
        EXPECT_EQ(memory_prefs.GetInt("isClear", 0), 4);
    }
}

}  // namespace
}  // namespace wobble
