// The attendance calendar over a small game screen: a day pays once, the seven-day cycle, the
// milestones, a clock moved back, the old counter taken over, and when the calendar opens by itself.
#include "missions/PopupRetention.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "economy/GoldManager.h"
#include "economy/TimeSync.h"
#include "missions/AttendanceStore.h"
#include "missions/QuestStore.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progression/ProgressionComponents.h"
#include "scene/Pet.h"
#include "scene/SceneGame.h"
#include "services/NotificationManager.h"
#include "shell/PopupManager.h"
#include "tests/support/FailingCommitStore.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

constexpr std::int64_t kWednesdayNoon = 1767787200000;  // 2026-01-07 12:00 UTC
constexpr std::int64_t kDayMs = 86400000;
// Computed at program start, before any fixture has installed its services, so DayKey has to work
// from its argument alone.
const int kToday = UtcKey::DayKey(kWednesdayNoon);

// The calendar's state lives in a few store keys: days ever claimed, the last claimed day and the
// milestones paid. Tests seed those keys, open the popup and move the clock. The claimable slot
// follows from the total, and whether it can be claimed follows from comparing the stored day with
// the clock's.
class PopupRetentionTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        prefs = &store;
        ScreenFixture::SetUp();
        clock.SetUtcMs(kWednesdayNoon);
        RegisterProgressionComponents();
        PopupRetention::Register();
        store.SetInt("isClear", 4);
        // Marks the old counter as already taken over, so Total() reads kTotal as seeded. The test
        // for old saves sets it back to 0.
        store.SetInt(AttendanceStore::kMigrated, 1);
    }
    void TearDown() override {
        // Both flags are statics; left set, they would let the calendar open by itself in a later
        // test.
        PopupRetention::readyFromNotification = false;
        TimeSync::isEnable = false;
        ScreenFixture::TearDown();
    }
    PopupRetention* Open() {
        PopupRetention* popup = PopupRetention::Create();
        EXPECT_NE(popup, nullptr);
        Frames(10);
        return popup;
    }
    SceneGame* MakeGame() {
        Node* root = World::Get().SceneRoot().CreateChild("game");
        root->CreateChild("scrollview")->CreateChild("area")->CreateChild("pet")->AddComponent<Pet>();
        return root->AddComponent<SceneGame>();
    }
    // Only moves the clock. An open calendar shows the new day after frames have run or Render()
    // is called.
    void NextDay() { clock.AdvanceMs(kDayMs); }
    static std::string TextOf(Node* n) {
        auto* t = n ? n->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    std::string DayLabel(PopupRetention* p, int i) { return TextOf(p->Slot(i)->GetNode()->Find("tf_day")); }
    int Gems() { return GoldManager::GetInstance().Gem(); }
    bool IsOpen() { return PopupRetention::pop != nullptr; }

    test::FailingCommitStore store;
};

TEST_F(PopupRetentionTest, ANewPlayerClaimsDayOneOnceAndDayTwoWaitsForTheNextUtcDay) {
    PopupRetention* popup = Open();
    EXPECT_EQ(DayLabel(popup, 0), "Claim");
    EXPECT_TRUE(popup->Slot(0)->GetButton()->interactable);
    EXPECT_TRUE(popup->Slot(0)->IsPulsing());
    const int gems = Gems();
    Tap(*popup->node(), "pop_retention/calendar/slot_attend1");
    EXPECT_EQ(Gems(), gems + 5);
    EXPECT_EQ(store.GetInt(AttendanceStore::kTotal), 1);
    EXPECT_EQ(store.GetInt(AttendanceStore::kDayKey), kToday);
    // One claim also counts as progress for the daily and the weekly attendance quests.
    EXPECT_EQ(DailyQuestStore::Count(DailyQuestType::Attend), 1);
    EXPECT_EQ(WeeklyQuestStore::Count(WeeklyQuestType::Attend), 1);
    EXPECT_TRUE(popup->Slot(0)->GetNode()->Find("mc_check")->ActiveSelf());
    EXPECT_EQ(DayLabel(popup, 1), "Day 2");
    EXPECT_FALSE(popup->Slot(1)->GetButton()->interactable);
    EXPECT_FALSE(popup->Slot(0)->IsPulsing());
    // Pressing again, or the next slot, pays nothing today.
    popup->OnClickSlot(0);
    // Slot 1 is the next in line, yet today's claim already used the day, so the handler must turn
    // it down even when the button is bypassed.
    popup->OnClickSlot(1);
    EXPECT_EQ(Gems(), gems + 5);
    EXPECT_FALSE(PopupRetention::CanClaimToday());
    // The day turning while it shows makes slot 2 claimable.
    NextDay();
    Frames(10);
    EXPECT_EQ(DayLabel(popup, 1), "Claim");
    popup->OnClickSlot(1);
    EXPECT_EQ(Gems(), gems + 10);
    EXPECT_EQ(store.GetInt(AttendanceStore::kTotal), 2);
}

TEST_F(PopupRetentionTest, TheSeventhDayPays20ThenTheCycleStartsAgain) {
    // Six days claimed, the last one yesterday, puts today on slot 6, the 20-gem day.
    store.SetInt(AttendanceStore::kTotal, 6);
    store.SetInt(AttendanceStore::kDayKey, kToday - 1);
    PopupRetention* popup = Open();
    EXPECT_EQ(DayLabel(popup, 6), "Claim");
    EXPECT_FALSE(popup->Slot(6)->GetNode()->Find("mc_today")->ActiveSelf());
    const int gems = Gems();
    popup->OnClickSlot(6);
    EXPECT_EQ(Gems(), gems + 20);
    // The total is now 7, and 7 % 7 is 0, but for the rest of the day the calendar must show a
    // finished week, not an empty new one.
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(popup->Slot(i)->GetNode()->Find("mc_check")->ActiveSelf()) << i;
    NextDay();
    popup->Render();
    EXPECT_EQ(DayLabel(popup, 0), "Claim");
    EXPECT_FALSE(popup->Slot(6)->GetNode()->Find("mc_check")->ActiveSelf());
    EXPECT_TRUE(popup->Slot(6)->GetNode()->Find("mc_today")->ActiveSelf());  // waiting: framed
    popup->OnClickSlot(0);
    // 20 for the seventh day plus 5 for the first day of the new cycle. The total keeps growing to
    // 8; only the slot wraps.
    EXPECT_EQ(Gems(), gems + 25);
    EXPECT_EQ(store.GetInt(AttendanceStore::kTotal), 8);
}

TEST_F(PopupRetentionTest, AClockMovedBackAfterAClaimPaysNothing) {
    store.SetInt(AttendanceStore::kTotal, 3);
    store.SetInt(AttendanceStore::kDayKey, kToday + 1);  // claimed "tomorrow", then the clock went back
    PopupRetention* popup = Open();
    EXPECT_FALSE(PopupRetention::CanClaimToday());
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(popup->Slot(i)->GetButton()->interactable) << i;
    const int gems = Gems();
    // Slot 3 is the one a total of 3 points to, so the stored day, being later than today, is the
    // only thing blocking it. ClaimDay() is tried as well, to show that the store refuses without
    // the popup's help.
    popup->OnClickSlot(3);
    EXPECT_EQ(AttendanceStore::ClaimDay(), 0);
    EXPECT_EQ(Gems(), gems);
    EXPECT_EQ(store.GetInt(AttendanceStore::kTotal), 3);
}

TEST_F(PopupRetentionTest, OwedMilestonesPayTogetherFromAnyChestAndOnlyOnce) {
    // Total 7, the milestone key created at total 4: one milestone owed.
    store.SetInt(AttendanceStore::kTotal, 7);
    store.SetInt(AttendanceStore::kMilestones, 2);
    // Today is already claimed, so any gems paid below come from milestones.
    store.SetInt(AttendanceStore::kDayKey, kToday);
    PopupRetention* popup = Open();
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(TextOf(popup->Chest(k)->GetNode()->Find("tf_day")), std::to_string(2 + 2 * k));
    // One milestone falls due every two days: a total of 7 reaches 7 / 2 = 3, two are paid, and
    // the third is chest 2, labelled day 6. Chest 3 needs day 8.
    EXPECT_TRUE(popup->Chest(2)->GetButton()->interactable);
    EXPECT_FALSE(popup->Chest(3)->GetButton()->interactable);
    const int gems = Gems();
    // The index does not choose the reward: even the day 10 chest pays whatever is owed, here one
    // milestone of 5 gems, and records all of it as paid. That is why the click on chest 2
    // afterwards gives nothing.
    popup->OnClickMilestone(4);
    EXPECT_EQ(Gems(), gems + 5);
    EXPECT_EQ(store.GetInt(AttendanceStore::kMilestones), 3);
    popup->OnClickMilestone(2);
    EXPECT_EQ(Gems(), gems + 5);
    EXPECT_FALSE(popup->Chest(2)->GetButton()->interactable);
}

TEST_F(PopupRetentionTest, SavesThatFailPayNothingAndOldSavesStartWithNothingOwed) {
    store.SetInt(AttendanceStore::kMigrated, 0);
    store.SetInt(AttendanceStore::kLegacyCount, 23);
    // Reading the total is what performs the takeover: it copies the old count and sets the
    // migrated flag.
    EXPECT_EQ(AttendanceStore::Total(), 23);
    EXPECT_EQ(store.GetInt(AttendanceStore::kMigrated), 1);
    // 23 / 2 = 11 milestones are recorded as paid, so old days bring no sudden payout.
    EXPECT_EQ(AttendanceStore::ClaimedMilestones(), 11);  // a save from before milestones owes nothing
    store.SetInt(AttendanceStore::kTotal, -4);
    EXPECT_EQ(AttendanceStore::Total(), 0);  // a broken total reads as 0, inside the gem table
    const int gems = Gems();
    store.fail = true;
    // 0 means nothing was paid. The day must stay open after a failed commit, so the retry below
    // pays the full 5 gems of the first slot.
    EXPECT_EQ(AttendanceStore::ClaimDay(), 0);
    store.fail = false;
    EXPECT_EQ(Gems(), gems);
    EXPECT_TRUE(PopupRetention::CanClaimToday());
    EXPECT_EQ(AttendanceStore::ClaimDay(), 5);
}

TEST_F(PopupRetentionTest, ItOpensByItselfOnTheGameScreenOnlyOnceTheClockIsSyncedAndTheDayIsOpen) {
    MakeGame();
    Frames(2);
    EXPECT_FALSE(IsOpen());  // the clock is not synchronised yet
    // The flag is set before the signal, so that listeners already see a synchronised clock when
    // they run.
    TimeSync::isEnable = true;
    TimeSync::OnComplete.Invoke();
    Frames(2);
    ASSERT_TRUE(IsOpen());
    EXPECT_EQ(std::count(analytics.events.begin(), analytics.events.end(), "game-PopRetention"), 1);
    PopupRetention::pop->Close();
    EXPECT_EQ(std::count(analytics.events.begin(), analytics.events.end(), "game-PopRetention-close"), 1);
    // Claimed today: nothing opens.
    store.SetInt(AttendanceStore::kDayKey, kToday);
    PopupRetention::CheckResumed();
    EXPECT_FALSE(IsOpen());
    // Before the tutorial is over: nothing either.
    store.SetInt(AttendanceStore::kDayKey, kToday - 1);
    store.SetInt("isClear", 3);
    PopupRetention::CheckResumed();
    EXPECT_FALSE(IsOpen());
}

TEST_F(PopupRetentionTest, AQueuedCheckOpensNothingOnceTheGameScreenIsGone) {
    SceneGame* game = MakeGame();
    Frames(2);
    PopupRetention::CheckResumed();  // waits for the clock
    // The check queued above is still waiting for the clock. The frames let the destruction finish
    // before the signal arrives, so the check has to notice that its screen is gone.
    game->node()->Destroy();
    Frames(2);
    TimeSync::isEnable = true;
    TimeSync::OnComplete.Invoke();
    EXPECT_FALSE(IsOpen());
}

TEST_F(PopupRetentionTest, ATappedReminderOpensTheCalendarPastTheTutorialEvenWhenClaimed) {
    MakeGame();
    TimeSync::isEnable = true;
    // With the day claimed, the calendar does not open by itself, so the opening below can only
    // come from the reminder.
    store.SetInt(AttendanceStore::kDayKey, kToday);
    Frames(2);
    EXPECT_FALSE(IsOpen());
    NotificationManager::attendance_from_notification = true;
    NotificationManager::CheckResumed();
    EXPECT_TRUE(IsOpen());
    // The request is used up on opening; otherwise the calendar would come back at a later check.
    EXPECT_FALSE(PopupRetention::readyFromNotification);
    PopupRetention::pop->Close();
    // During the tutorial the reminder opens nothing, and no request may stay behind to open the
    // calendar later.
    store.SetInt("isClear", 2);
    PopupRetention::CheckFromNotification();
    EXPECT_FALSE(IsOpen());
    EXPECT_FALSE(PopupRetention::readyFromNotification);
}

}  // namespace
}  // namespace wobble
