// The reminders a headless game leaves in notifications.json, in two time zones, and runs started by a
// tap on one of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/SqlitePreferencesStore.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

// Runs the game with TZ set to zone (the game reads the zone from its environment).
int RunIn(const char* zone, const test::GameRun& run, const test::GameArgs& args) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", zone, 1);
    test::ChildProcess game(run.CommandLine(args));
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    return game.Wait(120);
}

struct Zone {
    const char* tz;
    const char* winter_offset;  // the offset in late December
};

TEST(NotificationRun, TheRemindersAreLeftInTheFileAtLocalTimesOfTheZone) {
    // New York changes to summer time in March: the Easter and later reminders keep their wall clock.
    for (const Zone zone : {Zone{"Asia/Tokyo", "+09:00"}, Zone{"America/New_York", "-05:00"}}) {
        SCOPED_TRACE(zone.tz);
        const test::GameRun run("notifyrun");
        // 2026-12-24 12:00 UTC as the device's time, whatever the day of the run.
        const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        const std::string offset = std::to_string(1798113600000LL - now_ms);
        ASSERT_EQ(RunIn(zone.tz, run,
                        {.frames = 30,
                         .scene = "game",
                         .seed = R"({"isClear": 4})",
                         .extra = {"--clock-offset", offset}}),
                  0);
        const auto file = nlohmann::json::parse(run.DataFile("notifications.json"), nullptr, false);
        ASSERT_TRUE(file.is_object());
        std::set<int> ids;
        std::set<std::string> clock_times;
        std::map<int, std::string> dates;
        for (const auto& n : file["notifications"]) {
            ids.insert(n["id"].get<int>());
            const std::string local = n["fire_local"];
            dates[n["id"]] = local.substr(0, 10);
            clock_times.insert(local.substr(11, 5));
            EXPECT_EQ(n["title"], "Wobble Roo");
            const std::string data = n["data"];
            EXPECT_EQ(data.substr(data.rfind('\t') + 1),
                      std::to_string(n["fire_utc_ms"].get<long long>() / 1000));
        }
        EXPECT_EQ(ids, (std::set<int>{1, 2, 3, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
        // One wall-clock time for all: an hour before the device's time of day.
        ASSERT_EQ(clock_times.size(), 1u);
        const bool tokyo = zone.winter_offset == std::string("+09:00");
        EXPECT_EQ(*clock_times.begin(), tokyo ? "20:00" : "06:00");
        // Thursday 24 December: tomorrow, the day after, Saturday and Sunday, and the holidays' own days.
        const std::map<int, std::string> expected = {
            {1, "2026-12-25"},  {2, "2026-12-26"},  {3, "2026-12-26"},  {7, "2027-01-02"},
            {10, "2026-12-27"}, {11, "2027-01-03"}, {12, "2027-03-28"}, {13, "2027-10-31"},
            {14, "2026-12-25"}, {15, "2027-01-01"}, {16, "2027-02-14"}, {17, "2027-11-25"},
            {18, "2027-07-04"}, {19, "2027-03-17"}};
        EXPECT_EQ(dates, expected);
        // In New York, Easter, Halloween, 4 July and 17 March 2027 fall in summer time.
        const std::set<int> summer = tokyo ? std::set<int>{} : std::set<int>{12, 13, 18, 19};
        for (const auto& n : file["notifications"]) {
            const std::string local = n["fire_local"];
            EXPECT_EQ(local.substr(19), summer.count(n["id"].get<int>()) ? "-04:00" : zone.winter_offset)
                << local;
        }
        EXPECT_EQ(file["notifications"][0]["text"], "Your chick misses you! Come back and say hi.");
    }
}

TEST(NotificationRun, ATapOnAReminderOpensWhatItCarries) {
    const test::GameRun run("notifytap");
    ASSERT_EQ(RunIn("Asia/Tokyo", run, {.frames = 20, .scene = "game", .seed = R"({"isClear": 4})"}), 0);
    // The Christmas reminder carries its code: the coupon popup is up with it (closing it proves it is
    // there).
    ASSERT_EQ(RunIn("Asia/Tokyo", run,
                    {.frames = 60,
                     .scene = "game",
                     .script = "at 40 tap @PopupCoupon/pop_coupon/btn_close\n",
                     .extra = {"--tap-notification", "14"}}),
              0);
    // The next-day reminder asks for the attendance calendar.
    ASSERT_EQ(RunIn("Asia/Tokyo", run, {.frames = 30, .scene = "game", .extra = {"--tap-notification", "1"}}),
              0);
    const std::string events = run.Analytics();
    EXPECT_NE(events.find("\"LocalNitification-christmas-checkin\""), std::string::npos);
    EXPECT_NE(events.find("\"LocalNitification-firstFever-checkin\""), std::string::npos);
    EXPECT_NE(run.Log().find("next-day reminder"), std::string::npos);
    auto store = run.Store();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("notification_last_tap").rfind("firstFever\t\t", 0), 0u);
}

}  // namespace
}  // namespace wobble
