/*
 * Checks the daily limits on rewarded claims against a settable clock and in-memory preferences.
 * The tests set a UTC instant and a zone offset, claim until refused, then move the clock or the
 * zone and read the counts again. Counts and their date live under two preference keys, so
 * destroying the singleton and asking for it again acts as a restart. One test uses the system
 * clock with a changed TZ, and puts the environment and the services back itself.
 */
#include "monetisation/AdRewardManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/DeviceClock.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class AdRewardManagerTest : public test::GameFixture {
protected:
    AdRewardManager& M() { return AdRewardManager::GetInstance(); }
    // Ends because a successful claim lowers the count, so the type is left at zero whatever it
    // held.
    void UseUp(const char* type) {
        while (M().ReceiveReward(type)) {
        }
    }
    // The date must be a real one from 1 January 2026 on, since the walk only goes forward and
    // stops on an exact match. For 5 March it takes 63 steps, then h hours are added.
    static std::int64_t Utc(int y, int mo, int d, int h) {
        LocalTime t;                      // found by walking days: plain and exact enough for a test
        std::int64_t ms = 1767225600000;  // 2026-01-01
        while (true) {
            t = CivilFromUtcMs(ms, 0);
            if (t.year == y && t.month == mo && t.day == d) return ms + h * 3600000LL;
            ms += 86400000;
        }
    }
};

TEST_F(AdRewardManagerTest, CapsHoldForTheDayAndAllRefillWhenTheDayKeyGrows) {
    clock.SetUtcMs(Utc(2026, 3, 5, 20));
    UseUp("gem");
    UseUp("freeGold");
    EXPECT_FALSE(M().IsRewardEnable("gem"));
    // Gold was not claimed, so it keeps its full 3: counts are held per type.
    EXPECT_EQ(M().GetRemaining("gold"), 3);
    EXPECT_EQ(memory_prefs.GetString(AdRewardManager::kDateKey), "20260305");
    AdRewardManager::DestroyInstance();  // a restart the same day keeps the counts
    EXPECT_FALSE(M().IsRewardEnable("gem"));
    clock.SetUtcMs(Utc(2026, 3, 6, 0) + 1000);
    for (const char* t : {"gem", "gold", "freeGem", "freeGold"})
        EXPECT_EQ(M().GetRemaining(t), AdRewardManager::GetMax(t));
    // Only reads have run since the day changed, so the refill itself must reach the store.
    EXPECT_EQ(
        memory_prefs.GetString(AdRewardManager::kTypesKey),
        R"({"gem":{"remaining":3},"gold":{"remaining":3},"freeGem":{"remaining":1},"freeGold":{"remaining":1}})");
}

TEST_F(AdRewardManagerTest, MovingTheClockOrTheZoneBackNeverRefills) {
    clock.SetUtcMs(Utc(2026, 3, 6, 2));
    clock.SetUtcOffsetMinutes(9 * 60);  // Tokyo: 11:00 on the 6th
    UseUp("gem");
    // The key falls from 20260306 to 20260305, and a smaller key must not refill.
    clock.SetUtcOffsetMinutes(-5 * 60);  // New York: 21:00 on the 5th
    EXPECT_EQ(M().GetRemaining("gem"), 0);
    // Had the smaller key been stored meanwhile, this return would look like a new day and refill.
    clock.SetUtcOffsetMinutes(9 * 60);
    EXPECT_EQ(M().GetRemaining("gem"), 0) << "back to the same day";
    clock.SetUtcMs(Utc(2026, 2, 20, 2));  // the date set back two weeks
    EXPECT_EQ(M().GetRemaining("gem"), 0);
    clock.SetUtcMs(Utc(2026, 3, 7, 2));
    EXPECT_EQ(M().GetRemaining("gem"), 3);
}

// Unpadded, 11 January and 1 November would both read 2026111.
TEST_F(AdRewardManagerTest, DayKeysAreZeroPaddedSoNoTwoDatesCollide) {
    clock.SetUtcMs(Utc(2026, 1, 11, 12));
    EXPECT_EQ(AdRewardManager::CurrentDateKey(), 20260111);
    clock.SetUtcMs(Utc(2026, 11, 1, 12));
    EXPECT_EQ(AdRewardManager::CurrentDateKey(), 20261101);
    clock.SetUtcMs(Utc(2026, 3, 5, 12));
    EXPECT_EQ(AdRewardManager::CurrentDateKey(), 20260305);
}

TEST_F(AdRewardManagerTest, StoredCountsAreReadSafely) {
    struct Case {
        const char* stored;
        int gem_after_one;  // what is left after one claim
        int free_gold;
    } cases[] = {
        {R"({"gem":{"remaining":7}})", 2, 1},  // above the maximum: cut first, missing members full
        {R"({"gem":{"remaining":1},"freeGold":{"remaining":0}})", 0, 0},
        {"not json", 2, 1},
        {R"([1,2])", 2, 1},
        {R"({"gem":{"remaining":"lots"}})", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        AdRewardManager::DestroyInstance();
        memory_prefs.SetString(AdRewardManager::kTypesKey, c.stored);
        // Today's key goes in too, so that no change of day refills the counts and hides how the
        // text was read.
        memory_prefs.SetString(AdRewardManager::kDateKey, std::to_string(AdRewardManager::CurrentDateKey()));
        EXPECT_TRUE(M().ReceiveReward("gem"));
        EXPECT_EQ(M().GetRemaining("gem"), c.gem_after_one);
        EXPECT_EQ(M().GetRemaining("freeGold"), c.free_gold);
    }
    EXPECT_FALSE(M().ReceiveReward("diamonds"));
    EXPECT_EQ(AdRewardManager::GetMax("diamonds"), 0);
}

// The device clock as a player's phone has it: the process's zone (TZ) and a clock moved by
// --clock-offset.
TEST_F(AdRewardManagerTest, TheDayFollowsTheDevicesZoneAndMovedClock) {
    const char* was = std::getenv("TZ");
    // Copied, because setenv may invalidate the pointer from getenv. The pointer itself is later
    // used only to tell set from unset.
    const std::string saved = was ? was : "";
    auto zone = [](const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    };
    SystemClock now;
    SystemClock moved(Utc(2026, 3, 5, 20) - now.UtcNowMs());  // 20:00 UTC on 5 March
    ServiceSet set;
    set.prefs = &memory_prefs;
    set.loop = &loop;
    set.clock = &moved;
    Services::Install(set);
    // POSIX zone strings count west as positive: EST5 is UTC-5, so it is 15:00 on the 5th, and
    // JST-9 is UTC+9, so 05:00 on the 6th.
    zone("EST5");
    EXPECT_EQ(AdRewardManager::CurrentDateKey(), 20260305);
    UseUp("gold");
    zone("JST-9");  // a flight to Tokyo: already the 6th there
    EXPECT_EQ(AdRewardManager::CurrentDateKey(), 20260306);
    EXPECT_EQ(M().GetRemaining("gold"), 3);
    UseUp("gold");
    zone("EST5");  // and back: the 5th again, nothing refills
    EXPECT_EQ(M().GetRemaining("gold"), 0);
    if (was)
        zone(saved.c_str());
    else {
        unsetenv("TZ");
        tzset();
    }
    // The installed set points at the local clock, so the fixture's own services must return
    // before it goes.
    Install();
}

TEST_F(AdRewardManagerTest, TheTimeLeftRunsToLocalMidnight) {
    clock.SetUtcMs(Utc(2026, 3, 5, 20));
    clock.SetUtcOffsetMinutes(60);  // 21:00 local
    EXPECT_DOUBLE_EQ(M().GetTimeLeft(), 3 * 3600.0);
}

}  // namespace
}  // namespace wobble
