/*
 * Checks the escape confirmation popup in a full game scene, and the key reward it advertises. The
 * first test opens the popup once per table row, taps a button and compares the callback count,
 * the double flag, the gem balance, the logged events and whether the popup is still up. The
 * second builds saves with several super-key levels and holds the offer's texts against the key
 * functions of the gold manager. The double flag, gems and events outlive a popup, so they are set
 * anew for each row.
 */
#include "progression/PopupEscape2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "tests/support/EscapeSaves.h"
#include "tests/support/GameSceneFixture.h"

namespace wobble {
namespace {

class PopupEscape2Test : public test::GameSceneFixture {
protected:
    // True if the event was logged at least once since the list was last cleared; the number of
    // times is not looked at.
    bool Logged(const std::string& event) const {
        return std::find(analytics.events.begin(), analytics.events.end(), event) != analytics.events.end();
    }
};

// What each button does with and without a completion, and with too few gems for the double. The gems of
// a double are taken later by the escape itself, so the popup never charges them.
TEST_F(PopupEscape2Test, ButtonsCompleteOnceOnlyWithACallbackAndTheDoubleNeedsItsGems) {
    struct Case {
        const char* what;
        const char* button;
        bool with_callback;
        int gems;
        bool completes, doubled, stays_open;
        const char* event;  // logged by the tap, or nullptr
        bool not_enough_fx;
    };
    // 500 and 499 gems pin the price of the double: at 500 it goes through, at 499 the popup stays
    // up and shows the not-enough effect. Without a callback neither completing button does
    // anything, even with enough gems.
    const Case cases[] = {
        {"escape", "pop_helpEscape2/btn_escape", true, 0, true, false, false, "game-popEscape-escape", false},
        {"double", "pop_helpEscape2/btn_bouble", true, 500, true, true, false, "game-popEscape-double", false},
        {"double without the gems", "pop_helpEscape2/btn_bouble", true, 499, false, false, true, nullptr, true},
        {"escape without a callback", "pop_helpEscape2/btn_escape", false, 500, false, false, true, nullptr, false},
        {"double without a callback", "pop_helpEscape2/btn_bouble", false, 500, false, false, true, nullptr, false},
        {"close", "pop_helpEscape2/btn_close", true, 500, false, false, false, "game-popEscape-cancel", false},
    };
    OpenGame(5, test::ProgressTwentyUpgrades(0));
    // A fatal assertion inside a helper returns from the helper alone, so the test has to stop
    // itself.
    if (HasFatalFailure()) return;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GoldManager::GetInstance().SetGem(c.gems);
        GameData::IsDoubleEscape = false;
        // The callback refers to this local, so the popup is closed at the end of the row, before
        // the counter goes away.
        int completed = 0;
        PopupEscape2* popup = PopupEscape2::Create(c.with_callback ? std::function<void()>([&] { ++completed; })
                                                                    : std::function<void()>());
        ASSERT_NE(popup, nullptr);
        Frames(10);
        analytics.events.clear();
        Tap(*popup->node(), c.button);
        if (c.completes) popup->Complete();  // the callback is used up: never a second escape
        EXPECT_EQ(completed, c.completes ? 1 : 0);
        EXPECT_EQ(GameData::IsDoubleEscape, c.doubled);
        EXPECT_EQ(GoldManager::GetInstance().Gem(), c.gems);
        for (const char* e : {"game-popEscape-escape", "game-popEscape-double", "game-popEscape-cancel"}) {
            // The null test comes first, because building a string from a null pointer is
            // undefined.
            const bool expected = c.event && std::string(c.event) == e;
            EXPECT_EQ(Logged(e), expected) << e;
        }
        EXPECT_EQ(popup->node()->Find("fx_not_enough_gem") != nullptr, c.not_enough_fx);
        Frames(20);
        EXPECT_EQ(popup->node()->ActiveInHierarchy(), c.stays_open);
        popup->Close();
        Frames(10);
        GameData::IsDoubleEscape = false;
    }
}

// The offer's numbers are the payout's: the base keys, and the bonus the payout adds with the super-key
// percentage itself.
TEST_F(PopupEscape2Test, TheOfferShowsWhatThePayoutPays) {
    struct Case {
        int super_key_level;
        const char* key;
        const char* key_buff;
    };
    const Case cases[] = {{0, "250", ""}, {1, "250", " + 25(10%)"}, {3, "250", " + 75(30%)"},
                          {7, "250", " + 175(70%)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.super_key_level);
        test::ResetGameState();
        memory_prefs.DeleteAll();
        memory_prefs.SetString("UpgradeManager.data", test::ProgressTwentyUpgrades(c.super_key_level));
        const PopupEscape2::Reward r = PopupEscape2::RewardAt(UpgradeManager::GetProgress());
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.key_buff, c.key_buff);
        // The payout's own figures: at super-key level 3 the bonus is 30% of 250, so 75, and the
        // text must contain " + 75(". The sign and the bracket keep 75 from matching inside 175.
        const int bonus = GoldManager::GetTotalKey() - GoldManager::GetReturnKey(20);
        EXPECT_EQ(r.key_buff.empty(), bonus == 0);
        if (bonus) {
            EXPECT_NE(r.key_buff.find(" + " + std::to_string(bonus) + "("), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace wobble
