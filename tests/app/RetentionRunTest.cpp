// The attendance calendar and the first gold milestone prompt played headless from a save: the calendar
// opens by itself once the server time is in and the seventh day pays 20 gems; a save whose last claim
// is tomorrow pays nothing; feeding the chick with 1,500 gold brings the 100-gold prompt, and "yes"
// pays what it offered.
#include <gtest/gtest.h>

#include <sstream>

#include "economy/TimeSync.h"
#include "platform/DeviceClock.h"
#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "service/ServiceServer.h"
#include "tests/support/GameRun.h"
#include "tests/support/RunningService.h"

namespace wobble {
namespace {

constexpr std::int64_t kWednesdayNoon = 1767787200000;  // 2026-01-07 12:00 UTC
const int kDay = UtcKey::DayKey(kWednesdayNoon);

struct PlayedRun {
    std::unique_ptr<SqlitePreferencesStore> store;
    std::string events;
};

// Plays the game from seed with script; device clock and service both at Wednesday noon.
PlayedRun Play(const std::string& name, const std::string& seed, const std::string& script, int frames) {
    test::RunningService service(std::make_unique<service::ServiceServer>(),
                                 {.now_ms = [] { return kWednesdayNoon; }});
    const test::GameRun game(name);
    const auto offset = kWednesdayNoon - SystemClock().UtcNowMs();
    EXPECT_EQ(game.Play({.frames = frames,
                         .scene = "SceneGame",
                         .seed = seed,
                         .script = script,
                         .service_url = "http://127.0.0.1:" + std::to_string(service.Port()),
                         .extra = {"--clock-offset", std::to_string(offset)}}),
              0);
    return PlayedRun{game.Store(), game.Analytics()};
}

std::string AttendSeed(int total, int last_day) {
    std::ostringstream s;
    s << R"({"isClear": 4, "firstName": "Pip", "petName": "Pip", "GoldManager.gem": 3, "attend-migrated": 1,)"
      << R"("attend-total": )" << total << R"(, "attend-day-key": )" << last_day << "}";
    return s.str();
}

int Count(const std::string& events, const std::string& name) {
    int n = 0;
    for (auto at = events.find(name); at != std::string::npos; at = events.find(name, at + 1)) ++n;
    return n;
}

TEST(RetentionRun, SixDaysClaimedUpToYesterdayOpenTheCalendarAndTheSeventhPays20Gems) {
    const PlayedRun run = Play("attend_seventh", AttendSeed(6, kDay - 1),
                               "at 200 tap @PopupRetention/pop_retention/calendar/slot_attend7\n"
                               "at 260 tap @PopupRetention/pop_retention/btn_close\n",
                               300);
    ASSERT_TRUE(run.store);
    EXPECT_EQ(run.store->GetInt("attend-total"), 7);
    EXPECT_EQ(run.store->GetInt("attend-day-key"), kDay);
    EXPECT_EQ(run.store->GetInt("GoldManager.gem"), 23);
    EXPECT_EQ(run.store->GetInt("attend-milestone-claimed", -1), 3);  // six days: three milestones, none owed
    EXPECT_EQ(run.store->GetInt("dq_p_Attend"), 1);
    EXPECT_EQ(run.store->GetInt("wq_p_Attend"), 1);
    EXPECT_EQ(Count(run.events, "\"game-PopRetention\""), 1);
    EXPECT_EQ(Count(run.events, "\"game-PopRetention-close\""), 1);
}

TEST(RetentionRun, ASaveWhoseLastClaimIsTomorrowHasNothingToClaim) {
    const PlayedRun run = Play("attend_tomorrow", AttendSeed(4, kDay + 1),
                               "at 150 tap @UI/ui_right/btn_attend\n"
                               "at 200 tap @PopupRetention/pop_retention/calendar/slot_attend5\n",
                               240);
    ASSERT_TRUE(run.store);
    EXPECT_EQ(run.store->GetInt("attend-total"), 4);
    EXPECT_EQ(run.store->GetInt("attend-day-key"), kDay + 1);
    EXPECT_EQ(run.store->GetInt("GoldManager.gem"), 3);
    EXPECT_EQ(Count(run.events, "\"game-PopRetention\""), 1);  // the button's, not by itself
}

TEST(RetentionRun, FeedingWith1500GoldBringsThe100GoldPromptAndYesPaysWhatItOffered) {
    const PlayedRun run =
        Play("ask_first",
             R"({"isClear": 4, "firstName": "Pip", "petName": "Pip", "GoldManager.gold": "1500",)"
             R"( "attend-migrated": 1, "attend-day-key": )" +
                 std::to_string(kDay) + "}",
             "at 30 tap @btns_bottom/btn_food\nat 250 tap @PopupAsk/pop_ask/btn_ask_yes\n", 300);
    ASSERT_TRUE(run.store);
    EXPECT_EQ(Count(run.events, "\"PopAsk-100\""), 1);
    EXPECT_EQ(Count(run.events, "\"PopAsk-100-yes\""), 1);
    EXPECT_EQ(run.store->GetInt("newMark_6"), 1);
    // sec1 at level 1 makes 1 gold a second, so the offer is 10; the seconds of the run pay nothing
    // without a sec upgrade.
    const auto gold = ParseDouble(run.store->GetString("GoldManager.gold"));
    ASSERT_TRUE(gold);
    EXPECT_DOUBLE_EQ(*gold, 1510);
    EXPECT_FALSE(run.store->GetString("time_msg").empty());
}

}  // namespace
}  // namespace wobble
