/*
 * Checks which vibration pulses go out when requests come close together. Play weighs a request
 * against the level and time of the last pulse, PlayEach spaces its pulses by a clock of its own,
 * and OnSound picks a level from a sound's id. The tests move time with loop.Step and compare the
 * pulses that the fake motor recorded.
 */
#include "services/HapticManager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/FakeAudioDevice.h"

namespace wobble {
namespace {

using Level = HapticManager::Level;
using Pulse = std::pair<int, int>;  // (ms, amplitude)

const Pulse kSmall{20, 40}, kMedium{40, 120}, kLarge{80, 255};

class HapticManagerTest : public test::SoundFixture {};

struct Request {
    double after_sec;  // real time since the previous request
    Level level;
};

struct LimiterCase {
    const char* name;
    std::vector<Request> requests;
    std::vector<Pulse> expected;
};

TEST_F(HapticManagerTest, StrongerPassesAndWeakerOrEqualWaitForTheLastLevelsInterval) {
    // Delays add up, so in the case of Medium's 0.15 s the requests fall at 0, 0.1 and 0.2: the
    // second is too early and the third passes. If a dropped request restarted the wait, the
    // Medium at 0.2 would be only 0.1 after the dropped one and would fail as well.
    const LimiterCase cases[] = {
        {"two Large 0.3 s apart: the second is dropped", {{0, Level::Large}, {0.3, Level::Large}}, {kLarge}},
        {"Large 0.05 s after Small passes", {{0, Level::Small}, {0.05, Level::Large}}, {kSmall, kLarge}},
        {"Small 0.05 s after Small is dropped", {{0, Level::Small}, {0.05, Level::Small}}, {kSmall}},
        {"Small 0.1 s after Small passes", {{0, Level::Small}, {0.1, Level::Small}}, {kSmall, kSmall}},
        {"Small waits for Medium's 0.15 s",
         {{0, Level::Medium}, {0.1, Level::Small}, {0.1, Level::Small}},
         {kMedium, kSmall}},
        {"Small waits for Large's 0.4 s",
         {{0, Level::Large}, {0.35, Level::Small}, {0.1, Level::Small}},
         {kLarge, kSmall}},
        {"a dropped request does not restart the wait",
         {{0, Level::Medium}, {0.1, Level::Medium}, {0.1, Level::Medium}},
         {kMedium, kMedium}},
        {"None never vibrates", {{0, Level::None}, {1, Level::None}}, {}},
    };
    for (const LimiterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The limiter's state is static, so each case clears it and steps far ahead; otherwise the
        // last pulse of one case could hold back the first of the next.
        HapticManager::Reset();
        vibration.pulses.clear();
        loop.Step(10);
        for (const Request& r : c.requests) {
            loop.Step(r.after_sec);
            HapticManager::Play(r.level);
        }
        EXPECT_EQ(vibration.pulses, c.expected);
    }
}

TEST_F(HapticManagerTest, PlayEachSpacesArrivalsByItsOwnClock) {
    HapticManager::Play(Level::Large);
    HapticManager::PlayEach(Level::Small);  // the limiter of Play does not hold it back
    loop.Step(0.03);
    HapticManager::PlayEach(Level::Small);  // too soon
    loop.Step(0.02);
    HapticManager::PlayEach(Level::Medium);
    EXPECT_EQ(vibration.pulses, (std::vector<Pulse>{kLarge, kSmall, kMedium}));

    // Nor does PlayEach move the limiter of Play: Large's 0.4 s still run from the first pulse.
    loop.Step(0.3);
    HapticManager::Play(Level::Small);
    loop.Step(0.06);
    HapticManager::Play(Level::Small);
    EXPECT_EQ(vibration.pulses.size(), 4u);
    EXPECT_EQ(vibration.pulses.back(), kSmall);
}

TEST_F(HapticManagerTest, NothingWhenSwitchedOffOrNoMotor) {
    HapticManager::SetEnabled(false);
    // The default of -1 tells a saved 0 from a key that was never written.
    EXPECT_EQ(memory_prefs.GetInt("VIBRATION", -1), 0);
    HapticManager::Play(Level::Large);
    HapticManager::PlayEach(Level::Large);
    HapticManager::OnSound("sound_applause", false);
    EXPECT_TRUE(vibration.pulses.empty());

    HapticManager::SetEnabled(true);
    vibration.available = false;
    HapticManager::Play(Level::Large);
    EXPECT_TRUE(vibration.pulses.empty());
    vibration.available = true;
    // Steps past the longest wait, so the Small pulse below depends only on the motor being back
    // and not on the limiter.
    loop.Step(1);
    HapticManager::Play(Level::Small);
    EXPECT_EQ(vibration.pulses, std::vector<Pulse>{kSmall});
}

TEST_F(HapticManagerTest, SoundsVibrateAtTheirDefaultLevelUnlessLoopingOrTold) {
    struct Case {
        const char* id;
        bool loop;
        std::optional<Level> level;
        std::vector<Pulse> expected;
    };
    // An id without a special level, such as "door", falls back to Small. A level passed in
    // replaces the default in either direction, silencing the cash sound or giving one to
    // sound_btn1, but a looping sound stays still even when told Large.
    const Case cases[] = {
        {"sound_applause", false, std::nullopt, {kLarge}},
        {"sound_cash", false, std::nullopt, {kMedium}},
        {"door", false, std::nullopt, {kSmall}},
        {"sound_btn1", false, std::nullopt, {}},
        {"sound_bgm_title", false, std::nullopt, {}},
        {"sound_cash", true, std::nullopt, {}},
        {"sound_cash", false, Level::None, {}},
        {"sound_btn1", false, Level::Medium, {kMedium}},
        {"sound_key", true, Level::Large, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.loop ? " looping" : ""));
        vibration.pulses.clear();
        // One second is longer than Large's 0.4, so no case is held back by the one before it.
        loop.Step(1);
        HapticManager::OnSound(c.id, c.loop, c.level);
        EXPECT_EQ(vibration.pulses, c.expected);
    }
}

}  // namespace
}  // namespace wobble
