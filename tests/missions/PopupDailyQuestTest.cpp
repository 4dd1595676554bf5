// The missions popup over a small game screen: row order, claims that pay once, chests, achievement
// tiers, the fever quest's wait, a day turning while it is open, and where "Go Now" leads.
#include "missions/PopupDailyQuest.h"

#include <gtest/gtest.h>

#include <string>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/GoldTimer.h"
#include "economy/TimeSync.h"
#include "fever/PopupFever.h"
#include "missions/DailyQuestRow.h"
#include "missions/MissionTracker.h"
#include "tutorial/TutoriHand.h"
#include "missions/QuestStore.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progression/ProgressionComponents.h"
#include "progression/RewardFx.h"
#include "scene/Pet.h"
#include "scene/SceneGame.h"
#include "tests/support/FailingCommitStore.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

constexpr std::int64_t kWednesdayNoon = 1767787200000;  // 2026-01-07 12:00 UTC
constexpr std::int64_t kDayMs = 86400000;

// Every test runs the real popup against an in-memory screen, a clock the test moves by hand and a
// store whose commits can be made to fail. GoogleTest builds a new fixture object per test, so
// counters seeded in one test never reach the next. Tests seed the store before Open(), then act
// through taps or by calling the popup's handlers directly.
class PopupDailyQuestTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        // Set before the base SetUp, so that the base already sees this store; the seeds below
        // then go where the popup reads them.
        prefs = &store;
        ScreenFixture::SetUp();
        clock.SetUtcMs(kWednesdayNoon);
        RegisterProgressionComponents();
        RegisterMissionsPopup();
        store.SetInt("isClear", 4);
        // Stamps the daily and weekly counters as belonging to the current day and week. Without
        // it, progress seeded by a test would look like left-over data from an earlier period and
        // be reset, as the day-change test shows for the daily list.
        store.SetInt("dq_day", UtcKey::DayKey(kWednesdayNoon));
        store.SetInt("wq_week", UtcKey::WeekKey(kWednesdayNoon));
        // The hooks are statics and outlive the test, so TearDown puts them back. The order here
        // (purchase, attendance, upgrades) must match the indexes used there.
        saved_ = {SceneGame::open_purchase, SceneGame::open_attendance, SceneGame::open_upgrades};
    }
    // GoNowClosesThePopupAndLeadsToTheActivity installs lambdas that capture a local string by
    // reference. That string is gone by now, so the hooks are restored first, before the base
    // teardown runs.
    void TearDown() override {
        SceneGame::open_purchase = saved_[0];
        SceneGame::open_attendance = saved_[1];
        SceneGame::open_upgrades = saved_[2];
        ScreenFixture::TearDown();
    }
    PopupDailyQuest* Open() {
        PopupDailyQuest* popup = PopupDailyQuest::Create();
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A null popup
        // is therefore reported here, but the caller still goes on to use it.
        EXPECT_NE(popup, nullptr);
        Frames(10);
        return popup;
    }
    // The room's bottom buttons, enough for "Go Now" to point at.
    SceneGame* MakeGame() {
        // The whole tree is built before SceneGame is added, so the component finds its pet and
        // buttons in place. The node names are part of the contract: the "Go Now" test looks the
        // buttons up by these same paths.
        Node* root = World::Get().SceneRoot().CreateChild("game");
        root->CreateChild("scrollview")->CreateChild("area")->CreateChild("pet")->AddComponent<Pet>();
        Node* bar = root->CreateChild("btns_bottom");
        for (const char* b : {"btn_food", "btn_washing", "btn_ball", "btn_cycling", "btn_more"})
            bar->CreateChild(b)->size = {100, 100};
        return root->AddComponent<SceneGame>();
    }
    static std::string TextOf(Node* n) {
        auto* t = n ? n->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    static std::string Title(DailyQuestRow* row) { return TextOf(row->node()->Find("tf_title")); }
    static std::string ButtonLabel(DailyQuestRow* row) {
        return TextOf(row->node()->Find("btn_action/tf_btn"));
    }
    static Button* ActionButton(DailyQuestRow* row) {
        return row->node()->Find("btn_action")->GetComponent<Button>();
    }

    test::FailingCommitStore store;
    std::array<std::function<void()>, 3> saved_;
};

// questRowOf maps a quest's index in the list to the row that shows it, while Row() takes the row.
// With 11 quests, two claimable ones fill rows 0 and 1, the eight in progress fill rows 2 to 9,
// and the claimed Login lands in row 10.
TEST_F(PopupDailyQuestTest, RowsListClaimableThenInProgressThenClaimedInListOrder) {
    store.SetInt("dq_p_Login", 1);
    store.SetInt("dq_c_Login", 1);
    store.SetInt("dq_p_Food", 2);
    store.SetInt("dq_p_Wash", 3);
    store.SetInt("dq_p_CanNormal", 10);
    PopupDailyQuest* popup = Open();
    EXPECT_EQ(popup->questRowOf[2], 0);   // Wash, claimable
    EXPECT_EQ(popup->questRowOf[9], 1);   // CanNormal, claimable
    EXPECT_EQ(popup->questRowOf[1], 2);   // Food, in progress, first in list order
    EXPECT_EQ(popup->questRowOf[10], 9);  // CanPremium, the last in progress
    EXPECT_EQ(popup->questRowOf[0], 10);  // Login, claimed
    EXPECT_EQ(Title(popup->Row(0)), "Wash the pet 3 times");
    EXPECT_EQ(ButtonLabel(popup->Row(0)), "Claim");
    EXPECT_EQ(ButtonLabel(popup->Row(2)), "Go Now");
    EXPECT_EQ(TextOf(popup->Row(2)->node()->Find("bar_bg/tf_progress")), "2/3");
    EXPECT_TRUE(popup->Row(10)->node()->Find("done")->ActiveSelf());
    EXPECT_FALSE(popup->Row(10)->node()->Find("btn_action")->ActiveSelf());
    // The popup keeps 13 rows because the achievements tab fills them all; the daily tab has to
    // hide the spare ones.
    EXPECT_FALSE(popup->Row(11)->node()->ActiveSelf());  // 11 quests, 13 rows
    // The tab dots follow what can be claimed.
    EXPECT_TRUE(popup->node()->Find("pop_dailyQuest/panel/tabRow/btn_tab_daily/dot")->ActiveSelf());
    EXPECT_FALSE(popup->node()->Find("pop_dailyQuest/panel/tabRow/btn_tab_weekly/dot")->ActiveSelf());
}

TEST_F(PopupDailyQuestTest, ATappedClaimPaysItsPointsOnceAndTheChestPaysGoldAndGemsOnce) {
    // Gives the save some income. The chest's gold is computed from seconds of income, so without
    // it the gold checks below would compare zero with zero; the ASSERT_GT guards that.
    store.SetString("UpgradeManager.data", "sec1=2");
    store.SetInt("dq_p_Wash", 3);
    // Ten points short of the first chest: 10 seeded plus 10 for the Wash quest makes 20, which
    // unlocks it.
    store.SetInt("dq_gauge", 10);
    PopupDailyQuest* popup = Open();
    MilestoneChestNode* chest = popup->Chest(0);
    EXPECT_FALSE(chest->GetButton()->interactable);
    Tap(*popup->node(), "pop_dailyQuest/panel/content/viewport/list/row_0/btn_action");
    EXPECT_TRUE(DailyQuestStore::IsClaimed(DailyQuestType::Wash));
    EXPECT_EQ(DailyQuestStore::Gauge(), 20);
    EXPECT_EQ(TextOf(popup->node()->Find("pop_dailyQuest/panel/milestone/badge/tf_badge")), "20");
    // The first argument is the quest's index, not its row, and true means claim while false means
    // "Go Now". Calling the handler directly skips the button, so the refusal has to come from the
    // claim itself.
    popup->OnRowAction(2, true);  // a second claim of the same quest
    EXPECT_EQ(DailyQuestStore::Gauge(), 20);
    ASSERT_TRUE(chest->GetButton()->interactable);
    EXPECT_TRUE(chest->IsPulsing());

    GoldManager& wallet = GoldManager::GetInstance();
    // Balances are read after the quest claim, so the differences below belong to the chest alone.
    const double gold = wallet.Gold();
    const int gems = wallet.Gem();
    const double box_gold = TimeGold::ForSeconds(DailyQuestDefine::BOX_SECONDS[0]);
    ASSERT_GT(box_gold, 0);
    popup->OnChestClicked(0);
    EXPECT_DOUBLE_EQ(wallet.Gold(), gold + box_gold);
    EXPECT_EQ(wallet.Gem(), gems + DailyQuestDefine::BOX_GEM[0]);
    EXPECT_TRUE(DailyQuestStore::IsBoxClaimed(0));
    EXPECT_FALSE(chest->GetButton()->interactable);
    EXPECT_FALSE(chest->IsPulsing());
    // The button is already disabled, but the handler must also refuse by itself; both balances
    // stay where the first click left them.
    popup->OnChestClicked(0);
    EXPECT_DOUBLE_EQ(wallet.Gold(), gold + box_gold);
    EXPECT_EQ(wallet.Gem(), gems + 1);
}

// Reward and claimed mark must be saved together or not at all. The test fails the commit for both
// kinds of claim, checks that neither gems nor marks changed, then repeats the same calls with a
// working store and expects both rewards in full.
TEST_F(PopupDailyQuestTest, AChestOrATierWhoseSaveFailsPaysNothingAndStaysClaimable) {
    store.SetInt("wq_gauge", 60);
    AchievementStore::Add(AchievementMetric::Wash, 10);
    PopupDailyQuest* popup = Open();
    popup->SelectTab(PopupDailyQuest::Tab::Weekly);
    GoldManager& wallet = GoldManager::GetInstance();
    const int gems = wallet.Gem();
    // Switched on only after the popup is open, so that just the claims meet the failing commit.
    store.fail = true;
    popup->OnChestClicked(2);
    popup->SelectTab(PopupDailyQuest::Tab::Achv);
    // OnRowAction reads its index against the selected tab, so SelectTab must come first. Index 2
    // is Wash in the daily list as well as here.
    popup->OnRowAction(2, true);  // Wash, tier 1
    EXPECT_EQ(wallet.Gem(), gems);
    EXPECT_FALSE(WeeklyQuestStore::IsBoxClaimed(2));
    EXPECT_EQ(AchievementStore::ClaimedTiers(AchievementMetric::Wash), 0);
    store.fail = false;
    popup->OnRowAction(2, true);
    popup->SelectTab(PopupDailyQuest::Tab::Weekly);
    popup->OnChestClicked(2);
    EXPECT_EQ(wallet.Gem(), gems + AchievementDefine::TIER_GEM[0] + WeeklyQuestDefine::BOX_GEM[2]);
    EXPECT_TRUE(WeeklyQuestStore::IsBoxClaimed(2));
    EXPECT_EQ(AchievementStore::ClaimedTiers(AchievementMetric::Wash), 1);
}

TEST_F(PopupDailyQuestTest, TheFourthTierPays25GemsAndTheRowStaysClaimedAtItsThreshold) {
    AchievementStore::Add(AchievementMetric::Food, 600);
    // Three tiers already paid and a count of 600 leave exactly the fourth, at 500, to claim. It
    // is the only claimable achievement, hence row 0.
    store.SetInt("ach_c_Food", 3);
    PopupDailyQuest* popup = Open();
    popup->SelectTab(PopupDailyQuest::Tab::Achv);
    DailyQuestRow* row = popup->Row(popup->achvRowOf[1]);
    EXPECT_EQ(popup->achvRowOf[1], 0);
    EXPECT_EQ(ButtonLabel(row), "Claim");
    const int gems = GoldManager::GetInstance().Gem();
    popup->OnRowAction(1, true);
    EXPECT_EQ(GoldManager::GetInstance().Gem(), gems + 25);
    // Claiming reorders the rows, so the row pointer taken earlier now shows another achievement
    // and must be looked up again. With 13 achievements the single claimed one moves to row 12.
    row = popup->Row(popup->achvRowOf[1]);
    EXPECT_EQ(popup->achvRowOf[1], 12);  // claimed rows go last
    EXPECT_EQ(Title(row), "Feed the pet 500 times");
    EXPECT_TRUE(row->node()->Find("done")->ActiveSelf());
    popup->OnRowAction(1, true);
    EXPECT_EQ(GoldManager::GetInstance().Gem(), gems + 25);
    // Gold earned shows both numbers in money format.
    AchievementStore::Add(AchievementMetric::GoldEarned, 2500);
    popup->Refresh();
    // The progress shown stops at the tier's target: 2500 earned reads 1K/1K, not 2.5K/1K.
    EXPECT_EQ(TextOf(popup->Row(popup->achvRowOf[0])->node()->Find("bar_bg/tf_progress")), "1K/1K");
}

TEST_F(PopupDailyQuestTest, TheDailyFeverQuestWaitsForTheCooldown) {
    GameData::SetTimeFever(GameData::GetTime());  // a fever just started: the cooldown runs
    ASSERT_GT(PopupFever::GetNeedTime(), 0);
    PopupDailyQuest* popup = Open();
    DailyQuestRow* row = popup->Row(popup->questRowOf[7]);
    EXPECT_EQ(Title(row), "Start 1 fever (after timer)");
    EXPECT_EQ(ButtonLabel(row), "Wait");
    EXPECT_FALSE(ActionButton(row)->interactable);
    // Moves the clock one second past the full cooldown. No frame runs afterwards, so Refresh() is
    // called by hand to redraw the row.
    clock.AdvanceMs(static_cast<std::int64_t>(PopupFever::GetTodayTime()) + 1000);
    ASSERT_LE(PopupFever::GetNeedTime(), 0);
    popup->Refresh();
    row = popup->Row(popup->questRowOf[7]);
    EXPECT_EQ(Title(row), "Start 1 fever");
    EXPECT_EQ(ButtonLabel(row), "Go Now");
    EXPECT_TRUE(ActionButton(row)->interactable);
}

TEST_F(PopupDailyQuestTest, ADayChangeWhileOpenRefreshesWithinASecond) {
    store.SetInt("dq_p_Wash", 3);
    store.SetInt("dq_c_Wash", 1);
    store.SetInt("dq_gauge", 20);
    store.SetInt("dq_box_mask", 1);
    PopupDailyQuest* popup = Open();
    EXPECT_EQ(popup->questRowOf[2], 10);
    // Day keys count whole UTC days since the epoch, so multiplying by kDayMs gives midnight; this
    // lands half a second into Thursday.
    clock.SetUtcMs((UtcKey::DayKey(kWednesdayNoon) + 1) * kDayMs + 500);
    // 21 frames of 0.05 s make 1.05 s, just enough for a check that runs once a second.
    Frames(21, 0.05);
    EXPECT_EQ(popup->baselineDayKey, UtcKey::DayKey(kWednesdayNoon) + 1);
    // With the claim wiped, no quest is claimable or claimed, so the rows fall back to list order
    // and quest 2 sits in row 2.
    EXPECT_EQ(popup->questRowOf[2], 2);
    EXPECT_EQ(TextOf(popup->node()->Find("pop_dailyQuest/panel/milestone/badge/tf_badge")), "0");
    EXPECT_TRUE(popup->node()->Find("pop_dailyQuest/panel/milestone/node1/chest/chest_closed")->ActiveSelf());
    // Slightly less than 24 hours remain, so the label rounds up to the minute rather than showing
    // 23h 59m.
    EXPECT_EQ(TextOf(popup->node()->Find("pop_dailyQuest/panel/tf_refresh")), "Refresh Timer: 24h 0m");
}

TEST_F(PopupDailyQuestTest, GoNowClosesThePopupAndLeadsToTheActivity) {
    SceneGame* game = MakeGame();
    std::string opened;
    SceneGame::open_purchase = [&] { opened = "shop"; };
    SceneGame::open_attendance = [&] { opened = "attend"; };
    SceneGame::open_upgrades = [&] { opened = "upgrade"; };
    struct Case {
        PopupDailyQuest::Tab tab;
        int index;
        const char* guide;   // the button the hand points at
        const char* opened;  // or the screen opened
    } cases[] = {
        {PopupDailyQuest::Tab::Daily, 1, "btns_bottom/btn_food", ""},
        {PopupDailyQuest::Tab::Daily, 2, "btns_bottom/btn_washing", ""},
        {PopupDailyQuest::Tab::Daily, 8, "btns_bottom/btn_ball", ""},
        {PopupDailyQuest::Tab::Daily, 10, "btns_bottom/btn_cycling", ""},
        {PopupDailyQuest::Tab::Daily, 7, "btns_bottom/btn_more", ""},
        {PopupDailyQuest::Tab::Daily, 4, nullptr, "shop"},
        {PopupDailyQuest::Tab::Daily, 6, nullptr, "attend"},
        {PopupDailyQuest::Tab::Weekly, 3, nullptr, "upgrade"},
        {PopupDailyQuest::Tab::Weekly, 0, "btns_bottom/btn_ball", ""},
        {PopupDailyQuest::Tab::Achv, 10, "btns_bottom/btn_ball", ""},
        {PopupDailyQuest::Tab::Achv, 11, nullptr, "shop"},
        {PopupDailyQuest::Tab::Achv, 0, nullptr, ""},  // gold earned: nowhere to go
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.tab)) + "/" + std::to_string(c.index));
        opened.clear();
        // Drops the hand left by the previous case, and the frame lets that settle, so an old hand
        // cannot satisfy this case.
        TutoriHand::GetInstance().RemoveGuide();
        Frames(1);
        PopupDailyQuest* popup = Open();
        popup->SelectTab(c.tab);
        popup->OnRowAction(c.index, false);
        EXPECT_FALSE(popup->node()->ActiveSelf());
        EXPECT_EQ(opened, c.opened);
        Node* hand = TutoriHand::GetInstance().Guide();
        // Checks that a hand exists exactly when the case names a button. It is an ASSERT because
        // the next check dereferences the hand.
        ASSERT_EQ(hand != nullptr, c.guide != nullptr);
        if (c.guide) {
            EXPECT_EQ(hand->Parent(), game->node()->Find(c.guide));
        }
    }
    // The shop waits while a care action runs; the hand leaves after a few seconds.
    game->state_game = GameState::FOOD;
    opened.clear();
    game->GoTo(QuestDest::Shop);
    EXPECT_EQ(opened, "");
    // Turns the show time into frames of 0.05 s, 20 per second; the two extra make up for the cast
    // rounding down.
    Frames(static_cast<int>(TutoriHand::kGuideShow_sec / 0.05) + 2);
    EXPECT_EQ(TutoriHand::GetInstance().Guide(), nullptr);
}

TEST_F(PopupDailyQuestTest, TheMissionsButtonsRedDotShowsWhatIsLeftToClaim) {
    Node* root = World::Get().SceneRoot().CreateChild("game");
    Node* button = root->CreateChild("UI")->CreateChild("ui_right")->CreateChild("btn_mission");
    Node* dot = button->CreateChild("redDot");
    dot->SetActive(false);
    // The links go in before the screen opens, so that the login counted by the screen reaches the
    // dot.
    MissionTracker::InstallLinks();
    root->AddComponent<SceneGame>();  // opening the screen counts the day's login
    EXPECT_TRUE(dot->ActiveSelf());
    // Claims through the store, not the popup; the dot is checked after the popup has been opened
    // and closed.
    ASSERT_TRUE(DailyQuestStore::Claim(DailyQuestType::Login));
    PopupDailyQuest* popup = Open();
    popup->Close();
    EXPECT_FALSE(dot->ActiveSelf());
    // Three washes reach the quest's target in one step, and the dot must light with no popup
    // open.
    MissionTracker::Add(DailyQuestType::Wash, 3);
    EXPECT_TRUE(dot->ActiveSelf());
}

}  // namespace
}  // namespace wobble
