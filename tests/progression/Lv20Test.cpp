/*
 * Drives the level-20 celebration popup and the paged upgrade help popup through a fixture that
 * steps time in frames of 0.05 s. Tests write levels and steps to the in-memory prefs, unload the
 * upgrade manager so that it reads them, then open a popup and compare its texts, flags and nodes
 * at chosen moments. Interstitials go through a static hook, which the fixture swaps for a counter
 * that completes at once. The popups change over time, so the number of frames run before a check
 * is part of what it tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "economy/GameData.h"
#include "economy/UpgradeManager.h"
#include "platform/Assets.h"
#include "platform/scene/World.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EngineComponents.h"
#include "platform/ui/Text.h"
#include "progression/Lv20Screens.h"
#include "progression/PopupHelpUpgrade.h"
#include "progression/PopupLv20.h"
#include "progression/ProgressionComponents.h"
#include "services/LocalizingManager.h"
#include "shell/BackManager.h"
#include "shell/PopupManager.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

constexpr const char* kArt = "pop_lv20/pop_20_mc/anchor/pop_20_mc/";

class Lv20Test : public test::ScreenFixture {
protected:
    // Components and screens are registered before a test opens a popup. The hook runs its
    // completion inside the call, so whatever waits on the ad goes on without a further frame.
    void SetUp() override {
        ScreenFixture::SetUp();
        RegisterProgressionComponents();
        RegisterLv20Screens();
        PopupLv20::show_interstitial = [this](std::function<void()> done) {
            ++interstitials;
            done();
        };
    }
    // The hook is static and its lambda holds this fixture, so it is cleared before the fixture
    // goes away.
    void TearDown() override {
        PopupLv20::show_interstitial = nullptr;
        ScreenFixture::TearDown();
    }
    // Saves sec1 at a level with a number of level-20 steps taken: (40, 1) stores ball1=1;sec1=40
    // and, under the second key, sec1=1. Unload comes after both writes so that the next query
    // sees them and not the levels of the case before.
    void StoreSec1(int level, int steps) {
        memory_prefs.SetString("UpgradeManager.data", "ball1=1;sec1=" + std::to_string(level));
        memory_prefs.SetString("UpgradeManager.data_lv20", steps ? "sec1=" + std::to_string(steps) : "");
        UpgradeManager::Unload();
    }
    // A wrong path or a node without a Text yields a marker naming the path, so the comparison
    // fails with a readable message instead of a null access.
    static std::string TextOf(PopupBase& p, const std::string& path) {
        Node* n = p.node()->Find(path);
        auto* t = n ? n->GetComponent<Text>() : nullptr;
        return t ? t->text : "<missing " + path + ">";
    }
    int Count(const std::string& event) const {
        return static_cast<int>(std::count(analytics.events.begin(), analytics.events.end(), event));
    }
    int interstitials = 0;
};

TEST_F(Lv20Test, StepDoublesTheValueAndTheCelebrationCountsUpToIt) {
    // Past the first run; at stage 1 no interstitial would be shown and the ad counter below would
    // not move.
    memory_prefs.SetInt("isClear", 2);
    // One step falls due per 20 levels, so both rows have one waiting: 20 / 20 = 1 against 0
    // taken, 40 / 20 = 2 against 1.
    const struct {
        int level, steps_before;
        const char* level_text;
    } cases[] = {{20, 0, "Level 20"}, {40, 1, "Level 40"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        StoreSec1(c.level, c.steps_before);
        // Read ahead of Upgrade20, since the step changes the value while the level stays the
        // same.
        const double before = UpgradeManager::GetValue(UpgradeManager::kSec1, c.level);
        ASSERT_TRUE(UpgradeManager::Upgrade20(UpgradeManager::kSec1));
        const double after = UpgradeManager::GetValue(UpgradeManager::kSec1, c.level);
        EXPECT_DOUBLE_EQ(after, 2 * before);
        EXPECT_FALSE(UpgradeManager::Upgrade20(UpgradeManager::kSec1));  // one step per 20 levels

        // The counter runs on through both cases, so each compares with its own start: 0 to 1,
        // then 1 to 2.
        const int ads_before = interstitials;
        PopupLv20* popup = PopupLv20::Open(UpgradeManager::kSec1);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(TextOf(*popup, std::string(kArt) + "tf_level"), c.level_text);
        const std::string tf_value = std::string(kArt) + "tf_value";
        EXPECT_EQ(TextOf(*popup, tf_value), PopupLv20::ValueText(UpgradeManager::kSec1, before));
        EXPECT_FALSE(popup->useBackButton);

        Frames(14);  // 0.7 s: counting, not yet closable
        EXPECT_GT(popup->shown_value, before);
        EXPECT_LT(popup->shown_value, after);
        EXPECT_FALSE(popup->useBackButton);
        EXPECT_EQ(interstitials, ads_before);
        // The button shows only once it works.
        EXPECT_FLOAT_EQ(popup->node()->Find("btn_close")->scale.x, 0);

        Frames(8);  // 1.1 s: done and closable
        EXPECT_EQ(TextOf(*popup, tf_value), PopupLv20::ValueText(UpgradeManager::kSec1, after));
        EXPECT_EQ(interstitials, ads_before + 1);
        EXPECT_TRUE(popup->useBackButton);
        EXPECT_GT(popup->node()->Find("btn_close")->scale.x, 0);
        popup->node()->Find("btn_close")->GetComponent<Button>()->onClick.Invoke();
        EXPECT_FALSE(popup->node()->ActiveInHierarchy());
    }
    EXPECT_EQ(Count("PopLv20"), 2);
    EXPECT_EQ(Count("firstLv20"), 1);  // the one-shot mark is spent by the first celebration
    EXPECT_FALSE(GameData::IsEnable(PopupLv20::kFirstLv20Mark));
}

TEST_F(Lv20Test, HidingEarlyCancelsTheCountAndAReshowStartsClean) {
    memory_prefs.SetInt("isClear", 2);
    StoreSec1(20, 0);
    ASSERT_TRUE(UpgradeManager::Upgrade20(UpgradeManager::kSec1));
    // Taken after the step, so half of it is the value the celebration starts counting from.
    const double v = UpgradeManager::GetValue(UpgradeManager::kSec1, 20);
    PopupLv20* popup = PopupLv20::Open(UpgradeManager::kSec1);
    ASSERT_NE(popup, nullptr);
    Frames(6);  // 0.3 s
    popup->Close();
    // PopupLv20 has its own Open taking a type, so the base's version has to be named in full.
    popup->PopupBase::Open();  // shown again without a new Init: the old steps must stay dead
    // 1.5 s, longer than the 1.1 s in which a live celebration counts up, offers its ad and
    // becomes closable, so a surviving step would show in the checks below.
    Frames(30);
    EXPECT_DOUBLE_EQ(popup->shown_value, v * 0.5);
    EXPECT_FALSE(popup->useBackButton);
    EXPECT_EQ(interstitials, 0);
}

TEST_F(Lv20Test, InterstitialOnlyAfterTheFirstRunAndAMissingHookCompletesAtOnce) {
    // The row without a hook must stay last, because the loop clears the hook and does not put it
    // back.
    const struct {
        int stage;
        bool hook;
        int shown;
    } cases[] = {{1, true, 0}, {2, true, 1}, {2, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        memory_prefs.SetInt("isClear", c.stage);
        if (!c.hook) PopupLv20::show_interstitial = nullptr;
        interstitials = 0;
        int done = 0;
        PopupLv20::OfferInterstitial([&] { ++done; });
        // One completion in each row: from the hook when it is called, otherwise from
        // OfferInterstitial itself.
        EXPECT_EQ(done, 1);
        EXPECT_EQ(interstitials, c.shown);
    }
}

TEST_F(Lv20Test, HelpShowsOnePagePerFamily) {
    const struct {
        int n;
        const char* value;  // empty: no value line
        float contents_y;
    } cases[] = {{1, " / hit", 0}, {2, "", -40}, {3, " / can", -40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        PopupHelpUpgrade* popup = PopupHelpUpgrade::Open(c.n);
        ASSERT_NE(popup, nullptr);
        Node& root = *popup->node();
        auto* group = root.GetComponent<CanvasGroup>();
        ASSERT_NE(group, nullptr);
        // The popup opens transparent and lets touches through; SetVisible(true) further down is
        // what shows it.
        EXPECT_EQ(group->alpha, 0);
        EXPECT_FALSE(group->blocks_raycasts);
        for (int i = 1; i <= PopupHelpUpgrade::kPages; ++i)
            EXPECT_EQ(root.Find(PopupHelpUpgrade::PageName(i))->ActiveSelf(), i == c.n) << i;
        EXPECT_EQ(TextOf(*popup, "contents/tf_title"), "Level " + std::to_string(c.n));
        Node* value = root.Find("contents/tf_value");
        EXPECT_EQ(value->ActiveSelf(), *c.value != '\0');
        if (*c.value) {
            EXPECT_EQ(TextOf(*popup, "contents/tf_value"), c.value);
        }
        EXPECT_FLOAT_EQ(root.Find("contents")->position.y, c.contents_y);

        Node* hand = root.Find(PopupHelpUpgrade::PageName(c.n) + "/mc_tutori_ball");
        // 19 frames are 0.95 s and 21 are 1.05 s, which brackets the hand's delay of one second.
        // The delay runs while the popup is still transparent.
        Frames(19);
        EXPECT_FALSE(hand->ActiveSelf());
        Frames(2);
        EXPECT_TRUE(hand->ActiveSelf());

        popup->SetVisible(true);
        EXPECT_EQ(group->alpha, 1);
        EXPECT_TRUE(group->interactable);
        root.Find(PopupHelpUpgrade::PageName(c.n) + "/btn_close")->GetComponent<Button>()->onClick.Invoke();
        EXPECT_FALSE(root.ActiveInHierarchy());
    }
}

TEST_F(Lv20Test, HelpClosesOnlyWhileTheBackdropIsUpAndHidingDropsTheHand) {
    PopupHelpUpgrade* popup = PopupHelpUpgrade::Open(1);
    ASSERT_NE(popup, nullptr);
    popup->SetVisible(true);
    Node& root = *popup->node();
    // With the backdrop down the page's close button does nothing; once it is up again, a tap on
    // the backdrop itself closes the popup.
    root.Find("btn_dimmed")->SetActive(false);
    root.Find("pop_helpUpgrade_1/btn_close")->GetComponent<Button>()->onClick.Invoke();
    EXPECT_TRUE(root.ActiveInHierarchy());

    root.Find("btn_dimmed")->SetActive(true);
    root.Find("btn_dimmed")->GetComponent<Button>()->onClick.Invoke();
    EXPECT_FALSE(root.ActiveInHierarchy());
    popup->PopupBase::Open();
    // Runs 1.5 s, past the hand's one-second delay, so closing has to have cancelled the pending
    // hand.
    Frames(30);
    EXPECT_FALSE(root.Find("pop_helpUpgrade_1/mc_tutori_ball")->ActiveSelf());
}

}  // namespace
}  // namespace wobble
