#include "economy/TimeSync.h"

#include <gtest/gtest.h>

#include "tests/support/FakeHttpClient.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

constexpr double kNow = 1767225600000;  // the fixture's device clock: 2026-01-01T00:00:00Z
constexpr double kServer = kNow + 3600000;

std::string StampBody(double ms) {
    return R"({"Result":{"Timestamp":)" + std::to_string(static_cast<long long>(ms)) + "}}";
}

class TimeSyncTest : public test::GameFixture {
protected:
    void SetUp() override {
        http = &fake;
        GameFixture::SetUp();
    }
    test::FakeHttpClient fake;
};

TEST(UtcKey, DayAndWeekBoundaries) {
    struct Case {
        double ms;
        int day, week;
    } cases[] = {
        {0, 0, 0},
        {86399999, 0, 0},
        {86400000, 1, 0},
        {3 * 86400000.0, 3, 0},     // Sunday 1970-01-04
        {4 * 86400000.0, 4, 1},     // Monday 1970-01-05 starts week 1
        {-1, -1, 0},                // the day before the epoch is a Wednesday of week 0
        {-4 * 86400000.0, -4, -1},  // Sunday 1969-12-28
        {kNow, 20454, 2922},
        {4102444800000.0, 47482, 6783},   // 2100-01-01: past 32-bit millisecond products
        {1e300, 2147483647, 2147483647},  // pinned, not undefined
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UtcKey::DayKey(c.ms), c.day) << c.ms;
        EXPECT_EQ(UtcKey::WeekKey(c.ms), c.week) << c.ms;
    }
}

TEST(TimeSyncParse, OnlyUsableStampsCount) {
    struct Case {
        std::string body;
        bool usable;
    } cases[] = {
        {StampBody(kServer), true},
        {R"({"Result":{"Timestamp":1767229200000.5}})", true},
        {R"({"Result":{"Timestamp":0}})", false},
        {R"({"Result":{"Timestamp":-5}})", false},
        {R"({"Result":{"Timestamp":"1767229200000"}})", false},
        {R"({"Result":{}})", false},
        {R"({"Timestamp":1767229200000})", false},
        {R"({"Result":{"Timestamp":1767229200}})", false},     // seconds, not ms: 1970
        {R"({"Result":{"Timestamp":1.7e300}})", false},        // centuries ahead
        {R"({"Result":{"Timestamp":1546300800000}})", false},  // 2019
        {StampBody(kNow + 4.0 * 365 * 86400000), true},        // a device clock years behind
        {"<html>busy</html>", false},
        {"", false},
        {R"([1,2])", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeSync::ParseStamp(c.body, kNow).has_value(), c.usable) << c.body;
}

TEST_F(TimeSyncTest, SuccessSetsTheBaseAndTheTickKeepsItRunning) {
    int completes = 0;
    TimeSync::OnComplete.Add([&] { ++completes; });
    fake.Answer(200, StampBody(kServer));
    TimeSync::Init();
    EXPECT_DOUBLE_EQ(TimeSync::GetTime(), kNow);  // no base yet: the device clock
    StepFrames(1);
    EXPECT_TRUE(TimeSync::IsEnable());
    EXPECT_EQ(completes, 1);
    ASSERT_EQ(fake.urls.size(), 1u);
    EXPECT_EQ(fake.urls[0], "http://127.0.0.1:8765/server/timestamp.php?dummy=1767225600000");
    StepFrames(180);  // three seconds
    EXPECT_DOUBLE_EQ(TimeSync::GetTime(), kServer + 3000);
    clock.AdvanceMs(-86400000);  // the player sets the device back a day
    EXPECT_DOUBLE_EQ(TimeSync::GetTime(), kServer + 3000);
    TimeSync::Init();  // later calls only raise OnComplete
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(fake.urls.size(), 1u);
}

TEST_F(TimeSyncTest, SavedTimeMovesEveryTenSecondsAndIsUsedAtTheNextStart) {
    fake.Answer(200, StampBody(kServer));
    TimeSync::Init();
    StepFrames(9, 1.0);
    EXPECT_FALSE(memory_prefs.HasKey("TimeSync.time_server"));
    StepFrames(1, 1.0);
    EXPECT_EQ(memory_prefs.GetString("TimeSync.time_server"), "1767229210000");
    StepFrames(10, 1.0);
    EXPECT_EQ(memory_prefs.GetString("TimeSync.time_server"), "1767229220000");

    // Next launch: the device clock went back a year and the server cannot be reached yet.
    test::ResetGameState();
    clock.AdvanceMs(-365 * 86400000LL);
    TimeSync::Init();
    loop.Step(1.0);
    EXPECT_DOUBLE_EQ(TimeSync::GetTime(), kServer + 20000 + 1000);
}

// Offline at start, the game clock goes on from the later of the saved game time and the device clock:
// a device clock set back does not take it back, one set forward still moves it.
TEST_F(TimeSyncTest, OfflineTheClockNeverRunsBackButFollowsTheDeviceForward) {
    constexpr double kSaved = kNow + 3600000;
    constexpr std::int64_t kDay = 86400000;
    struct Case {
        const char* name;
        std::int64_t device_offset;
        double game_time;
    } cases[] = {
        {"device set back a day", -kDay, kSaved},
        {"device set forward a day", kDay, kNow + kDay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetGameState();
        memory_prefs.SetString(TimeSync::kPrefsKey, "1767229200000");
        clock.SetUtcMs(static_cast<std::int64_t>(kNow) + c.device_offset);
        for (int i = 0; i < 3; ++i) fake.Fail("offline");
        TimeSync::Init();
        StepFrames(1);
        ASSERT_EQ(TimeSync::count_retry, 1);
        EXPECT_NEAR(TimeSync::GetTime(), c.game_time, 1000);
        // Moved again while offline: forward counts at the next failed fetch, back never.
        const double before = TimeSync::GetTime();
        clock.AdvanceMs(-2 * kDay);
        StepFrames(70);
        ASSERT_EQ(TimeSync::count_retry, 2);
        EXPECT_GE(TimeSync::GetTime(), before);
        clock.AdvanceMs(10 * kDay);
        StepFrames(130);
        ASSERT_EQ(TimeSync::count_retry, 3);
        EXPECT_NEAR(TimeSync::GetTime(), static_cast<double>(clock.UtcNowMs()), 1000);
    }
}

TEST_F(TimeSyncTest, FailuresFallBackToTheDeviceAndRetryTwice) {
    for (const char* body : {"not json", R"({"Result":{"Timestamp":0}})"}) fake.Answer(200, body);
    fake.Fail("could not connect");
    TimeSync::Init();
    StepFrames(1);
    EXPECT_EQ(TimeSync::count_retry, 1);
    EXPECT_DOUBLE_EQ(TimeSync::time_server, kNow);
    EXPECT_FALSE(TimeSync::IsEnable());
    StepFrames(50);  // retry 1 after 1 s
    EXPECT_EQ(fake.urls.size(), 1u);
    StepFrames(20);
    EXPECT_EQ(fake.urls.size(), 2u);
    EXPECT_EQ(TimeSync::count_retry, 2);
    StepFrames(125);  // retry 2 after 2 s, then no more
    EXPECT_EQ(fake.urls.size(), 3u);
    EXPECT_EQ(TimeSync::count_retry, 3);
    StepFrames(600);
    EXPECT_EQ(fake.urls.size(), 3u);

    // Coming back from the background fetches again; a success resets the streak.
    fake.Answer(200, StampBody(kServer));
    loop.SetPaused(true);
    loop.SetPaused(false);
    StepFrames(1);
    EXPECT_EQ(fake.urls.size(), 4u);
    EXPECT_TRUE(TimeSync::IsEnable());
    EXPECT_EQ(TimeSync::count_retry, 0);
}

TEST_F(TimeSyncTest, AFailureAfterASuccessLeavesTheClockAlone) {
    fake.Answer(200, StampBody(kServer));
    TimeSync::Init();
    StepFrames(1);
    fake.Answer(500, "oops");
    TimeSync::Load();
    StepFrames(1);
    EXPECT_EQ(TimeSync::count_retry, 1);
    EXPECT_DOUBLE_EQ(TimeSync::time_server, kServer);
}

TEST_F(TimeSyncTest, TheClockStandsStillInTheBackground) {
    fake.Answer(200, StampBody(kServer));
    TimeSync::Init();
    StepFrames(1);
    loop.Step(1.0);
    const double before = TimeSync::GetTime();
    loop.SetPaused(true);
    for (int i = 0; i < 30; ++i) loop.Step(1.0);
    EXPECT_DOUBLE_EQ(TimeSync::GetTime(), before);
    loop.SetPaused(false);  // the next tick comes a full second after the return
    loop.Step(0.5);
    EXPECT_DOUBLE_EQ(TimeSync::GetTime(), before);
}

TEST_F(TimeSyncTest, InitEventWaitsForTheNextCompleteOnlyOnce) {
    int calls = 0;
    fake.Fail("offline");
    TimeSync::Init();
    TimeSync::InitEvent([&] { ++calls; });
    StepFrames(1);
    EXPECT_EQ(calls, 0);  // a failure is no completion
    TimeSync::Init();     // a later screen's Init is
    EXPECT_EQ(calls, 1);
    TimeSync::Init();
    EXPECT_EQ(calls, 1);
    fake.Answer(200, StampBody(kServer));
    TimeSync::Load();
    StepFrames(1);
    TimeSync::InitEvent([&] { ++calls; });  // after a success it runs at once
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace wobble
