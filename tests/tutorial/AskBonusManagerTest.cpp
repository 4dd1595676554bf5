// The one-time gold milestone prompts: their order, the 10 s spacing (a stored time in the future
// included), the marks that make each one-time, and rewards paid exactly as offered.
#include "tutorial/AskBonusManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/StringUtil.h"
#include "economy/UpgradeManager.h"
#include "fever/FeverRain.h"
#include "fever/PopupFever.h"
#include "platform/scene/World.h"
#include "platform/ui/Text.h"
#include "scene/SceneGame.h"
#include "shell/PopupManager.h"
#include "tests/support/ScreenFixture.h"
#include "tutorial/PopupAsk.h"

namespace wobble {
namespace {

// Starts every test with the popups registered and the isClear setting at 4, a value at which
// prompts are allowed; one test lowers it to 3 to see them refused.
class AskBonusManagerTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        PrepareAnalytics();
        PopupAsk::Register();
        RegisterFeverComponents();
        prefs->SetInt("isClear", 4);
    }
    static void SetGold(double gold) { GoldManager::GetInstance().SetGold(gold); }
    static PopupAsk* Shown() { return PopupAsk::Showing(); }
    static std::string Message() {
        PopupAsk* ask = Shown();
        Node* n = ask ? ask->node()->Find("pop_ask/txt_msg") : nullptr;
        return n ? n->GetComponent<Text>()->text : "<none>";
    }
    // Waits 12 frames, 0.6 s, because the dialog ignores taps during its first half second.
    void AnswerYes() {
        Frames(12);
        ASSERT_NE(Shown(), nullptr);
        Tap(*Shown()->node(), "pop_ask/btn_ask_yes");
    }
    // Checks once; the prompt's need when one showed (closed again by back), else 0.
    double CheckAndDismiss() {
        // Back closes the dialog without paying, so the gold stays as the test set it. A result of
        // -1 means a prompt was reported but no dialog is showing, which no expected list
        // contains.
        if (!AskBonusManager::UpdateMsgTutori()) return 0;
        PopupAsk* ask = Shown();
        const double need = ask ? ask->need : -1;
        if (ask) ask->OnBackPressed();
        return need;
    }
};

TEST_F(AskBonusManagerTest, AJumpInGoldShowsEachMilestoneInOrderAtLeastTenSecondsApart) {
    SetGold(20000);
    std::vector<double> shown;
    // Eight checks 5 s apart span 35 s, which leaves room for three prompts even when each one has
    // to wait 15 s after the last.
    for (int i = 0; i < 8; ++i) {
        if (double need = CheckAndDismiss()) shown.push_back(need);
        clock.AdvanceMs(5000);
    }
    EXPECT_EQ(shown, (std::vector<double>{100, 1000, 10000}));
    // An enabled mark is one not used yet, so the three prompts shown have spent theirs. Mark 20
    // stays, as 20,000 gold does not reach its milestone.
    for (int mark : {6, 18, 19}) EXPECT_FALSE(GameData::IsEnable(mark)) << mark;
    EXPECT_TRUE(GameData::IsEnable(20));
    EXPECT_EQ(std::count(analytics.events.begin(), analytics.events.end(), "PopAsk-1000"), 1);
}

TEST_F(AskBonusManagerTest, NothingIsAskedDuringTheTutorialOverAnotherPopupOrAfterAFreshPrompt) {
    SetGold(1500);
    prefs->SetInt("isClear", 3);
    EXPECT_FALSE(AskBonusManager::UpdateMsgTutori());
    prefs->SetInt("isClear", 4);
    // Opened directly, not by the manager, to stand for any other popup in the way.
    PopupAsk::Create();
    EXPECT_FALSE(AskBonusManager::UpdateMsgTutori());
    Shown()->Close();
    // A stored time far in the future counts as one spacing ago: it cannot hold the prompts back.
    prefs->SetString(AskBonusManager::kTimeKey, "99999999999999");
    EXPECT_FALSE(AskBonusManager::UpdateMsgTutori());
    // Exactly one spacing is still too soon; one millisecond more is enough.
    clock.AdvanceMs(1);
    EXPECT_TRUE(AskBonusManager::UpdateMsgTutori());
    EXPECT_FALSE(GameData::IsEnable(6));
    EXPECT_TRUE(GameData::IsEnable(18));  // 1,500 gold: the 1,000 prompt waits for its gold
    prefs->SetString(AskBonusManager::kTimeKey, "not a time");  // unreadable: counts as never
    Shown()->Close();
    // The clock has not moved since the last prompt, so the next one can only come because the
    // unreadable time is ignored.
    SetGold(5000);
    EXPECT_TRUE(AskBonusManager::UpdateMsgTutori());
}

TEST_F(AskBonusManagerTest, YesPaysTheGoldTheMessageShowedEvenWhenTheRateChangedMeanwhile) {
    prefs->SetString("UpgradeManager.data", "sec1=5");
    SetGold(1500);
    // Taken before the upgrade below, since the bonus is worked out from the current rate.
    const double offered = AskBonusManager::GoldBonus();
    ASSERT_TRUE(AskBonusManager::UpdateMsgTutori());
    EXPECT_NE(Message().find(StringUtil::ParseMoney(offered)), std::string::npos) << Message();
    ASSERT_TRUE(UpgradeManager::Upgrade(UpgradeManager::kSec1));
    // Without a changed rate the test could not tell the offered amount from a newly computed one.
    ASSERT_NE(AskBonusManager::GoldBonus(), offered);
    // Read after the upgrade, so whatever that did to the balance does not enter the sum.
    const double before = GoldManager::GetInstance().Gold();
    AnswerYes();
    EXPECT_DOUBLE_EQ(GoldManager::GetInstance().Gold(), before + offered);
    // 1,500 gold reaches both the 100 and the 1,000 milestone, and the lower one is asked first.
    EXPECT_EQ(std::count(analytics.events.begin(), analytics.events.end(), "PopAsk-100-yes"), 1);
}

TEST_F(AskBonusManagerTest, TheRainPromptDropsFiveItemsAndTheKeyPromptPaysOneKey) {
    // With the first mark spent, the 1,000 milestone is next in line.
    for (int mark : {6}) GameData::SaveEnable(mark, true);
    SetGold(1000);
    ASSERT_TRUE(AskBonusManager::UpdateMsgTutori());
    EXPECT_EQ(Shown()->need, 1000);
    FeverRain::pause = true;  // held where they start, so all five can be counted
    AnswerYes();
    Frames(60);  // 3 s: all five have been made
    std::vector<FeverRain*> items;
    PopupManager::GetInstance().node()->GetComponentsInChildren(items, true);
    EXPECT_EQ(items.size(), 5u);
    // The flag is static and outlives this test, so it must be put back.
    FeverRain::pause = false;

    // Spends the marks in between, so that only the 10,000,000 prompt is left to ask.
    for (int mark : {18, 19, 20, 21}) GameData::SaveEnable(mark, true);
    SetGold(20000000);
    // 11 s gets past the 10 s spacing since the rain prompt.
    clock.AdvanceMs(11000);
    ASSERT_TRUE(AskBonusManager::UpdateMsgTutori());
    EXPECT_EQ(Shown()->need, 10000000);
    const int keys = GoldManager::GetInstance().Key();
    AnswerYes();
    EXPECT_EQ(GoldManager::GetInstance().Key(), keys + 1);
    clock.AdvanceMs(60000);
    EXPECT_FALSE(AskBonusManager::UpdateMsgTutori());  // all six used: never again
}

TEST_F(AskBonusManagerTest, ADelayedCheckRunsOnlyOnTheGameScreenThatAsked) {
    SetGold(1500);
    AskBonusManager::UpdateMsgTutoriDelay(500);  // no game screen: nothing is queued
    Frames(20);
    EXPECT_EQ(Shown(), nullptr);
    Node* game = World::Get().SceneRoot().CreateChild("game");
    game->AddComponent<SceneGame>();
    AskBonusManager::UpdateMsgTutoriDelay(500);
    // The screen goes before the 500 ms are up, and the 20 frames that follow, 1 s, would have
    // shown a check that outlived it.
    game->Destroy();
    Frames(20);
    EXPECT_EQ(Shown(), nullptr);
    World::Get().SceneRoot().CreateChild("game")->AddComponent<SceneGame>();
    AskBonusManager::UpdateMsgTutoriDelay(500);
    // 8 frames are 0.4 s, still inside the delay; the 4 after them bring it to 0.6 s.
    Frames(8);
    EXPECT_EQ(Shown(), nullptr);
    Frames(4);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown()->need, 100);
}

TEST_F(AskBonusManagerTest, FormatMsgFillsBothPlaceholders) {
    // A key without a translation serves as the text itself, which lets the test supply both
    // placeholder styles directly.
    EXPECT_EQ(AskBonusManager::FormatMsg("no such key [[0]] and {0}", "5"), "no such key 5 and 5");
}

}  // namespace
}  // namespace wobble
