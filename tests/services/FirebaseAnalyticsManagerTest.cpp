/*
 * Checks two rules of event logging: nothing is sent before the analytics service is prepared, and
 * a one-time event is remembered by its index in the preferences.
 */
#include "services/FirebaseAnalyticsManager.h"

#include <gtest/gtest.h>

#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class FirebaseAnalyticsManagerTest : public test::GameFixture {};

TEST_F(FirebaseAnalyticsManagerTest, EventsBeforePreparationAreDroppedAndOnceIsNotSpent) {
    analytics.prepare_ok = false;
    FirebaseAnalyticsManager::Log("early");
    FirebaseAnalyticsManager::Once(4, "rateManager-rate");
    EXPECT_TRUE(analytics.events.empty());
    // A mark saved for a dropped event would keep it from ever being sent, so the index stays
    // unspent.
    EXPECT_EQ(memory_prefs.GetInt("firebase_once_4"), 0);
    EXPECT_GE(analytics.preparations, 2);  // each check tries again after a failure

    analytics.prepare_ok = true;
    FirebaseAnalyticsManager::Log("game-cicle", "isPremium", "true");
    EXPECT_EQ(analytics.events, std::vector<std::string>{"game-cicle(isPremium=true)"});
}

TEST_F(FirebaseAnalyticsManagerTest, OnceIsSharedByItsIndexForever) {
    PrepareAnalytics();
    FirebaseAnalyticsManager::Once(4, "rateManager-later");
    // Index 4 was spent by the line above, so this event is dropped despite its different name;
    // index 3 has its own mark.
    FirebaseAnalyticsManager::Once(4, "rateManager-rate");
    FirebaseAnalyticsManager::Once(3, "rateManager");
    EXPECT_EQ(analytics.events, (std::vector<std::string>{"once-rateManager-later", "once-rateManager"}));
    EXPECT_EQ(memory_prefs.GetInt("firebase_once_4"), 1);
}

}  // namespace
}  // namespace wobble
