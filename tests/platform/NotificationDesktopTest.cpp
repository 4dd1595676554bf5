/*
 * Drives the desktop notification service through its whole life: scheduling, saving to a JSON
 * file, delivery, taps and permission. A new service on the same file stands for the next run of
 * the game, so what carries over between runs goes through that file. Two times are at work: the
 * manual clock decides what is due, and a step of the frame loop makes the service act on it. A
 * test therefore moves the clock first and then steps the loop.
 */
#include "platform/NotificationDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/DeviceClock.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/SimScenario.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

class NotificationDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        dir = test::MakeTempDir("notify");
        path = dir + "/notifications.json";
    }
    void TearDown() override { Log::SetQuiet(false); }
    // Builds a new service on the same file, loop and clock. The show option keeps its default
    // here, so a test that wants a real notifier sets up its own options.
    std::unique_ptr<DesktopNotificationService> Open(std::optional<int> tapped = std::nullopt) {
        DesktopNotificationService::Options o;
        o.path = path;
        o.tapped_id = tapped;
        return std::make_unique<DesktopNotificationService>(o, loop, clock, sim);
    }
    static LocalNotification Make(int id, std::int64_t fire, const std::string& text = "hello") {
        LocalNotification n;
        n.id = id;
        n.title = "Wobble Roo";
        n.text = text;
        // The data is derived from the fire time in whole seconds, so the same fire time gives the
        // same string. For 1798160401500 it ends in 1798160401.
        n.data = "type\tCODE\t" + std::to_string(fire / 1000);
        n.fire_utc_ms = fire;
        return n;
    }
    nlohmann::json File() {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        // With exceptions turned off, a missing or broken file gives a discarded value, which then
        // fails the is_object check instead of throwing.
        return nlohmann::json::parse(s.str(), nullptr, false);
    }

    std::string dir, path;
    FrameLoop loop;
    ManualClock clock{1798160400000, 540};  // 2026-12-25 10:00 in Tokyo
    SimScenario sim;
};

TEST_F(NotificationDesktopTest, TheFileHoldsWhatIsScheduledAndTheNextRunReadsIt) {
    {
        auto service = Open();
        service->Schedule(Make(3, clock.UtcNowMs() + 3600000, "[COUPON] SATURDAY"));
        service->Schedule(Make(1, clock.UtcNowMs() + 7200000));
        service->Schedule(Make(3, clock.UtcNowMs() + 86400000, "[COUPON] WEEKENDFUN"));  // replaces id 3
        service->Cancel(1);
        // This id was never scheduled, so cancelling it must leave the others alone.
        service->Cancel(42);
    }
    const auto file = File();
    ASSERT_TRUE(file.is_object());
    ASSERT_EQ(file["notifications"].size(), 1u);
    const auto& n = file["notifications"][0];
    EXPECT_EQ(n["id"], 3);
    EXPECT_EQ(n["text"], "[COUPON] WEEKENDFUN");
    // The clock starts at 10:00 on the 25th and 86400000 ms is one day. The offset of 540 minutes
    // is written as +09:00.
    EXPECT_EQ(n["fire_local"], "2026-12-26T10:00:00+09:00");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    auto again = Open();
    ASSERT_EQ(again->Pending().size(), 1u);
    // The data holds the later fire time, so a match shows that the second Schedule for id 3 won
    // and survived the reload.
    EXPECT_EQ(again->Pending()[0].data, Make(3, clock.UtcNowMs() + 86400000).data);
}

TEST_F(NotificationDesktopTest, DueNotificationsAreDeliveredWhileRunningAndCanBeTappedNextRun) {
    std::vector<int> received;
    const std::int64_t fire2 = clock.UtcNowMs() + 1500;
    {
        auto service = Open();
        // Declared after the service, so it disconnects before the service is destroyed.
        ScopedConnection c =
            service->OnReceived.Add([&](const LocalNotification& n) { received.push_back(n.id); });
        service->Schedule(Make(2, fire2));
        service->Schedule(Make(5, clock.UtcNowMs() + 600000));
        // Stepping the loop does not move the manual clock, so id 2, due in 1500 ms, is still
        // waiting. After the clock gains 2000 ms the next step delivers it, while id 5, due at
        // 600000 ms, stays pending.
        loop.Step(1.0);
        EXPECT_TRUE(received.empty());
        clock.AdvanceMs(2000);
        loop.Step(1.0);
        EXPECT_EQ(received, std::vector<int>{2});
        EXPECT_EQ(service->Pending().size(), 1u);
        ASSERT_EQ(service->Delivered().size(), 1u);
    }
    EXPECT_EQ(File()["delivered"][0]["id"], 2);

    // Started by a tap on it: the service answers it every time it is asked, and it leaves the tray.
    auto tapped = Open(2);
    std::vector<std::string> answers;
    for (int i = 0; i < 2; ++i)
        tapped->LastResponded(
            [&](std::optional<LocalNotification> n) { answers.push_back(n ? n->data : "none"); });
    loop.Step(0.01);
    EXPECT_EQ(answers, (std::vector<std::string>{Make(2, fire2).data, Make(2, fire2).data}));
    EXPECT_TRUE(tapped->Delivered().empty());
    EXPECT_TRUE(File()["delivered"].empty());
}

TEST_F(NotificationDesktopTest, NotificationsDueWhileNoGameRanGoToTheTrayNotToTheGame) {
    // This service is gone at the end of the statement, so only the file carries the notification
    // over the day that passes.
    Open()->Schedule(Make(1, clock.UtcNowMs() + 1000));
    clock.AdvanceMs(86400000);
    auto service = Open();
    int received = 0;
    ScopedConnection c = service->OnReceived.Add([&](const LocalNotification&) { ++received; });
    // The step gives the service a frame in which it could report the overdue entry. It must show
    // up as delivered without OnReceived being raised.
    loop.Step(1.5);
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(service->Pending().empty());
    EXPECT_EQ(service->Delivered().size(), 1u);
    // A tap on an id that is nowhere starts as usual.
    auto unknown = Open(77);
    // Starts as false, so true proves both that the callback ran and that it was given no
    // notification.
    bool none = false;
    unknown->LastResponded([&](std::optional<LocalNotification> n) { none = !n; });
    loop.Step(0.01);
    EXPECT_TRUE(none);
}

TEST_F(NotificationDesktopTest, PermissionFollowsTheScenarioOnALaterFrame) {
    ASSERT_TRUE(
        SimScenario::Parse(R"({"notifications": {"permission": ["denied", "granted"]}})", &sim, nullptr));
    auto service = Open();
    std::vector<bool> answers;
    // Three requests meet a list of two answers: they are used in order and the last one repeats,
    // giving false, true, true.
    for (int i = 0; i < 3; ++i) service->RequestPermission([&](bool g) { answers.push_back(g); });
    EXPECT_TRUE(answers.empty());
    loop.Step(0.01);
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true}));
    // Without a scenario a headless run is refused.
    SimScenario none;
    DesktopNotificationService::Options o;
    o.path = path;
    DesktopNotificationService plain(o, loop, clock, none);
    // Starts as true, so the check below fails if the callback never runs.
    bool granted = true;
    plain.RequestPermission([&](bool g) { granted = g; });
    loop.Step(0.01);
    EXPECT_FALSE(granted);
}

TEST_F(NotificationDesktopTest, AnUnreadableFileIsMovedAsideAndTheGameStartsEmpty) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // service opens the file.
    std::ofstream(path) << "{ not json";
    auto service = Open();
    EXPECT_TRUE(service->Pending().empty());
    EXPECT_TRUE(std::filesystem::exists(path + ".unreadable"));
    // Entries it cannot read are skipped, the rest kept.
    std::ofstream(path)
        << R"({"notifications": [{"id": "x"}, {"id": 4, "title": "t", "text": "x", "data": "d",
                                "fire_utc_ms": 1898160400000}]})";
    // Id 4 fires 100000000000 ms after the clock's time, over three years ahead, so it counts as
    // pending and not as delivered. The entry whose id is a string is the one dropped.
    EXPECT_EQ(Open()->Pending().size(), 1u);
}

TEST_F(NotificationDesktopTest, AWindowShowsADueOneThroughTheDesktopsNotifier) {
    // A stand-in notify-send that writes down its arguments; found on PATH the first time it is needed.
    const std::string bin = dir + "/bin";
    std::filesystem::create_directories(bin);
    // The script writes to args.tmp and then renames it, so once args exists it is complete and
    // the wait below cannot read half of it.
    std::ofstream(bin + "/notify-send") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                                           "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n";
    std::filesystem::permissions(bin + "/notify-send", std::filesystem::perms::owner_all);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + old_path).c_str(), 1);
    DesktopNotificationService::Options o;
    o.path = path;
    o.show = ShowWithNotifySend;
    DesktopNotificationService service(o, loop, clock, sim);
    service.Schedule(Make(13, clock.UtcNowMs() + 500, "[COUPON] SPOOKYCHICK"));
    clock.AdvanceMs(1000);
    loop.Step(1.0);
    setenv("PATH", old_path.c_str(), 1);
    // The script runs as a process of its own and may finish after the step returns. The wait is
    // at most 500 times 10 ms, about five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(bin + "/args"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(bin + "/args");
    std::stringstream args;
    args << in.rdbuf();
    // The "--" ends the options, so a title or text that begins with a dash is not read as one.
    EXPECT_EQ(args.str(), "--app-name=Wobble Roo\n--\nWobble Roo\n[COUPON] SPOOKYCHICK\n");
}

}  // namespace
}  // namespace wobble
