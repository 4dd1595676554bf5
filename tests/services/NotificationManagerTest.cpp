/*
 * Checks the life of local notifications against a fake phone service: which ones a pass schedules
 * and when they fire, when they are cancelled, what an arrival schedules again, and what a tap
 * leads to. InitNotification sets up the service and fills its pending list, which the tests read
 * directly. A tap is taken in by CheckResume and leaves a coupon code or an attendance flag
 * behind, which CheckResumed acts on once the game screen shows. Clock, time zone and scene name
 * are fixed by the fixture, so each expected date can be worked out by hand.
 */
#include "services/NotificationManager.h"

#include <gtest/gtest.h>

#include "economy/EconomyLinks.h"
#include "economy/GameData.h"
#include "progression/ProgressionComponents.h"
#include "services/CouponManager.h"
#include "services/PopupCoupon.h"
#include "shell/PopupManager.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

class NotificationManagerTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        // The fake service and the clock are put in place before the base SetUp runs; keep them
        // above that call.
        notifications = &notify;
        // Friday 2026-10-30 10:00 in Tokyo (UTC+9).
        clock.SetUtcMs(1793322000000);
        // Nine hours are 540 minutes. FireLocal converts with the same number, so the two must
        // change together.
        clock.SetUtcOffsetMinutes(540);
        ScreenFixture::SetUp();
        PrepareAnalytics();
        RegisterProgressionComponents();
        PopupCoupon::Register();
        scene = "title";
        // The name is read from the member at each call, so a test changes screens by assigning to
        // scene.
        Links().current_scene_name = [this] { return scene; };
    }
    void TearDown() override {
        // Registration is static and would otherwise last into the next test.
        PopupManager::UnregisterPopup(PopupCoupon::kName);
        ScreenFixture::TearDown();
    }
    // The local date-time a notification fires at, "YYYY-MM-DD HH:MM".
    std::string FireLocal(int id) {
        auto it = notify.pending.find(id);
        // Gives readable text for a missing id, so a failed comparison says what went wrong.
        if (it == notify.pending.end()) return "(not scheduled)";
        const LocalTime t = CivilFromUtcMs(it->second.fire_utc_ms, 540);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
        return buf;
    }
    // Plays a tap on a notification with this data and returns the data that was stored as the
    // last handled tap.
    std::string Tap(const std::string& data) {
        LocalNotification n;
        n.data = data;
        notify.tapped = n;
        NotificationManager::CheckResume();
        // Gives the report of the tap a frame to arrive before the stored value is read.
        Frames(1);
        return prefs->GetString(NotificationManager::kLastTapKey);
    }
    // Only the coupon popup is registered here, so any open popup is it (asking for it would open it).
    bool CouponOpen() { return PopupManager::GetInstance().IsOpenedPopup(); }

    test::FakeNotificationService notify;
    std::string scene;
};

TEST_F(NotificationManagerTest, APassSchedulesEverySeriesAtItsLocalTime) {
    // The first reminder depends on this: without stage 4 the pass leaves out id 1.
    GameData::SetIsClear(4);
    NotificationManager::InitNotification();
    EXPECT_EQ(notify.channel.id, "wobbleroo");
    // Worked from Friday 30 October, 10:00. Reminders fire an hour earlier in the day than the
    // pass, hence 09:00. The next day is the 31st and also the nearest Saturday, with its second
    // reminder a week later on 7 November. Holidays already past this year, such as Easter and 4
    // July, move to 2027.
    const std::tuple<int, const char*, const char*, const char*> expected[] = {
        {1, "firstFever", "", "2026-10-31 09:00"},
        {2, "secondFever", "CHICKLOVE", "2026-11-01 09:00"},
        {3, "saturdayFever", "SATURDAY", "2026-10-31 09:00"},
        {7, "saturdayFever2", "SATURDAY", "2026-11-07 09:00"},
        {10, "sunday", "SUNDAY", "2026-11-01 09:00"},
        {11, "sunday2", "SUNDAY", "2026-11-08 09:00"},
        {12, "easter", "EASTEREGG", "2027-03-28 09:00"},
        {13, "halloween", "SPOOKYCHICK", "2026-10-31 09:00"},
        {14, "christmas", "MERRYROO", "2026-12-25 09:00"},
        {15, "newyear", "NEWYEARROO", "2027-01-01 09:00"},
        {16, "valentine", "CHICKHEART", "2027-02-14 09:00"},
        {17, "thanksgiving", "THANKSROO", "2026-11-26 09:00"},
        {18, "july4", "FIREWORKS", "2027-07-04 09:00"},
        {19, "clover", "LUCKYCLOVER", "2027-03-17 09:00"},
    };
    // Comparing the size catches ids that are scheduled but not listed; the loop below only looks
    // up the listed ones.
    ASSERT_EQ(notify.pending.size(), std::size(expected));
    for (const auto& [id, type, code, when] : expected) {
        const LocalNotification& n = notify.pending.at(id);
        EXPECT_EQ(n.title, "Wobble Roo");
        // The time inside the data is compared with the entry's own fire time, so the date itself
        // is checked separately by FireLocal.
        EXPECT_EQ(n.data, NotificationManager::MakeData(type, code, n.fire_utc_ms)) << id;
        // A series without a code shows the plain greeting; the others show their coupon.
        EXPECT_EQ(n.text,
                  *code ? std::string("[COUPON] ") + code : "Your chick misses you! Come back and say hi.");
        EXPECT_EQ(FireLocal(id), when) << type;
    }
}

TEST_F(NotificationManagerTest, UsedCodesMoveTheChainsOnAndUsedUpOnesCancel) {
    // Used codes are stored as one string, separated by semicolons.
    prefs->SetString(CouponManager::kUsedKey, "SATURDAY;SPOOKYCHICK");
    NotificationManager::InitNotification();
    EXPECT_EQ(notify.pending.count(1), 0u);  // before stage 4
    // Both Saturday reminders move on to the next unused code of their chain.
    EXPECT_EQ(notify.pending.at(3).text, "[COUPON] WEEKENDFUN");
    EXPECT_EQ(notify.pending.at(7).text, "[COUPON] WEEKENDFUN");
    // Halloween has no further code to move on to, so nothing is scheduled for it.
    EXPECT_EQ(notify.pending.count(13), 0u);

    std::string all;
    for (const auto& code : NotificationManager::ChainD2) all += code + ";";
    prefs->SetString(CouponManager::kUsedKey, all);
    // Makes the coupon manager forget the list it has read; otherwise the next pass would still
    // work with the earlier used codes.
    CouponManager::Unload();
    NotificationManager::InitNotification();
    // The first pass had scheduled this id, so the second one must have cancelled it.
    EXPECT_EQ(notify.pending.count(2), 0u);
    // The stored list was replaced, not extended, so SPOOKYCHICK counts as unused again and its
    // reminder returns.
    EXPECT_EQ(notify.pending.at(13).text, "[COUPON] SPOOKYCHICK");
}

TEST_F(NotificationManagerTest, SwitchedOffCancelsEverythingAndLaterPassesScheduleNothing) {
    NotificationManager::InitNotification();
    ASSERT_FALSE(notify.pending.empty());
    NotificationManager::Disable();
    EXPECT_TRUE(notify.pending.empty());
    EXPECT_FALSE(GameData::OptionNotifi());
    // The switch is stored, so a later pass must respect it and not fill the list again.
    NotificationManager::InitNotification();
    EXPECT_TRUE(notify.pending.empty());
    // A refused permission counts as off as well; a granted one schedules again.
    notify.grant = false;
    // The callback may be null. The answer to the permission request is awaited for one frame.
    NotificationManager::RequestEnable(nullptr);
    Frames(1);
    EXPECT_TRUE(notify.pending.empty());
    notify.grant = true;
    bool answered = false;
    // Starts as false and takes the granted value, so true proves both that the callback ran and
    // that permission was given.
    NotificationManager::RequestEnable([&](bool granted) { answered = granted; });
    Frames(1);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(GameData::OptionNotifi());
    // One fewer than in the full pass, because stage 4 has not been reached here and id 1 is left
    // out.
    EXPECT_EQ(notify.pending.size(), 13u);
}

// The fake is in place but no Init call has been made, so neither scheduling nor cancelling may
// reach it.
TEST_F(NotificationManagerTest, NothingIsScheduledBeforeTheServiceIsSetUp) {
    NotificationManager::Schedule(2, "secondFever", "x", 0, "CHICKLOVE");
    NotificationManager::Cancel(2);
    EXPECT_TRUE(notify.pending.empty());
    EXPECT_EQ(notify.cancels, 0);
}

TEST_F(NotificationManagerTest, ATappedCouponWaitsForTheGameScreenAndIsHandledOnce) {
    NotificationManager::Init();
    Frames(1);  // the host's first check: nothing tapped
    // The data holds type, code and fire time, separated by tabs.
    const std::string data = "sunday\tLAZYSUNDAY\t1793500000";
    EXPECT_EQ(Tap(data), data);
    EXPECT_EQ(PopupCoupon::ready_coupon, "LAZYSUNDAY");
    // On the title screen the code is only kept in ready_coupon; the popup has to wait.
    EXPECT_FALSE(CouponOpen());
    EXPECT_EQ(analytics.events.back(), "LocalNitification-sunday-checkin");
    EXPECT_GE(notify.badge_clears, 1);

    scene = "game";
    NotificationManager::CheckResumed();
    // Must stop on failure: asking for the popup below would open it and hide the fault.
    ASSERT_TRUE(CouponOpen());
    EXPECT_TRUE(PopupCoupon::ready_coupon.empty());
    PopupManager::GetInstance().Get<PopupCoupon>(PopupCoupon::kName)->Close();

    // The phone reports the same tap after every return: it is not handled again.
    const auto events = analytics.events.size();
    // Pausing and resuming plays a return to the app. The fake still reports the same tap, and it
    // is recognised by the data stored from the first time.
    loop.SetPaused(true);
    loop.SetPaused(false);
    Frames(1);
    EXPECT_EQ(analytics.events.size(), events);
    EXPECT_FALSE(CouponOpen());
}

TEST_F(NotificationManagerTest, ATappedNextDayReminderAsksTheAttendanceCalendar) {
    int asked = 0;
    NotificationManager::check_attendance_from_notification = [&] { ++asked; };
    NotificationManager::Init();
    Tap("firstFever\t\t1793400000");
    EXPECT_EQ(asked, 0);  // on the title: it waits
    EXPECT_TRUE(NotificationManager::attendance_from_notification);
    scene = "game";
    NotificationManager::CheckResumed();
    EXPECT_EQ(asked, 1);
    // The flag is used up by the first call, so asking again changes nothing.
    NotificationManager::CheckResumed();
    EXPECT_EQ(asked, 1);
    // Tapped while the game screen shows: at once.
    Tap("firstFever\t\t1793486400");
    // The fire time in this data is a day later than before, which makes it a new tap and not a
    // repeat.
    EXPECT_EQ(asked, 2);
    // An empty type or an unknown one without a coupon opens nothing.
    Tap("\tFREE\t1");
    Tap("mystery\t\t1");
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(CouponOpen());
}

TEST_F(NotificationManagerTest, AnArrivalSchedulesItsSeriesAgain) {
    GameData::SetIsClear(4);
    NotificationManager::InitNotification();
    // Empties only the fake's list, so that what is found later comes from the arrivals.
    notify.pending.clear();
    clock.AdvanceMs(86400000);  // Saturday
    // An arrival schedules its own id again, except for holidays: any one of them, here valentine,
    // brings back the whole group from 12 to 19. An unknown type schedules nothing.
    const std::pair<const char*, std::vector<int>> cases[] = {{"firstFever", {1}},
                                                              {"secondFever", {2}},
                                                              {"saturdayFever", {3}},
                                                              {"sunday2", {11}},
                                                              {"valentine", {12, 13, 14, 15, 16, 17, 18, 19}},
                                                              {"mystery", {}}};
    for (const auto& [type, ids] : cases) {
        notify.pending.clear();
        LocalNotification n;
        n.data = std::string(type) + "\t\t0";
        // Raises the event directly, as the phone would when a notification arrives while the app
        // runs.
        notify.OnReceived.Invoke(n);
        std::vector<int> got;
        for (const auto& [id, x] : notify.pending) got.push_back(id);
        EXPECT_EQ(got, ids) << type;
    }
    // On the Saturday itself the next Saturday is a week ahead.
    notify.pending.clear();
    LocalNotification sat;
    sat.data = "saturdayFever\tSATURDAY\t0";
    notify.OnReceived.Invoke(sat);
    EXPECT_EQ(FireLocal(3), "2026-11-07 09:00");
}

}  // namespace
}  // namespace wobble
