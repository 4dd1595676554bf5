/*
 * Checks the upgrade economy: prices, values, level-20 steps, super upgrades, the escape that
 * restarts a run, and how all of this is read from and written to preferences. Most tests store
 * level text first and call UpgradeManager afterwards, because it keeps the levels it has loaded
 * until Unload or a reset. Payments show up in the shared GoldManager, and links such as the boost
 * or the production display are replaced where a test needs them. The last tests cut the game off
 * between writes, or kill a real process, and check that a payment and what it bought stay
 * together.
 */
#include "economy/UpgradeManager.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "economy/EconomyLinks.h"
#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "platform/Log.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GameFixture.h"
#include "tests/support/KilledAtWriteStore.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

class UpgradeManagerTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        PrepareAnalytics();
    }
    // Changes only the store. Once the manager has loaded its levels, a test has to call Unload
    // before new text is seen.
    void SetLevels(const std::string& text) { memory_prefs.SetString("UpgradeManager.data", text); }
    void SetLv20(const std::string& text) { memory_prefs.SetString("UpgradeManager.data_lv20", text); }
    GoldManager& Wallet() { return GoldManager::GetInstance(); }
    using Values = std::map<std::string, PreferencesStore::Value>;
    // Runs `act` on a game started from `start` and killed after each number of writes in turn, and
    // hands the game a restart finds to `check`, until a run's writes all landed.
    void KillAtEveryWrite(const Values& start, const std::function<void()>& act,
                          const std::function<void()>& check) {
        // The cut moves one write further each round: before the first write, after the first,
        // after the second and so on.
        for (int landing = 0;; ++landing) {
            SCOPED_TRACE("killed after " + std::to_string(landing) + " writes");
            test::KilledAtWriteStore killed(start, landing);
            prefs = &killed;
            Install();
            // Without this reset the action would go on with levels and gold left in memory by the
            // round before, instead of loading the start values from the new store.
            test::ResetGameState();
            act();
            const Values disk = killed.Disk();
            // When the action made no more writes than were allowed to land, the cut never came
            // and this round shows the finished action.
            const bool all_landed = killed.Writes() <= landing;
            test::ResetGameState();
            MemoryPreferencesStore restarted;
            for (const auto& [key, value] : disk) {
                // Each value goes back through the setter of its own type, since a number stored
                // where text is expected does not read as text. The capture names key explicitly
                // because a C++17 lambda cannot capture a structured binding directly.
                std::visit(
                    [&, &key = key](const auto& v) {
                        using T = std::decay_t<decltype(v)>;
                        if constexpr (std::is_same_v<T, int>) restarted.SetInt(key, v);
                        if constexpr (std::is_same_v<T, float>) restarted.SetFloat(key, v);
                        if constexpr (std::is_same_v<T, std::string>) restarted.SetString(key, v);
                    },
                    value);
            }
            prefs = &restarted;
            Install();
            check();
            // Both stores are locals of this round, so the game is reset and pointed back at
            // memory_prefs before they go out of scope.
            test::ResetGameState();
            prefs = &memory_prefs;
            Install();
            // The round in which all writes landed has been checked as well by now. The cap keeps
            // an action whose writes never settle from looping forever.
            if (all_landed || landing > 50) break;
        }
    }
    // All 45 progress types at `level`, written as a stored game.
    void StoreAllProgressAt(int level, int count = UpgradeDefine::kCount) {
        std::string text;
        // The order is that of AR_TYPE, which starts ball1, sec1, quality1, and not that of the
        // type numbers. Progress counts the unbroken run from the start, so with a level of 1 or
        // more it equals count.
        for (int i = 0; i < count; ++i) {
            if (!text.empty()) text += ";";
            text += UpgradeManager::TypeToString(UpgradeDefine::AR_TYPE()[i]) + "=" + std::to_string(level);
        }
        SetLevels(text);
    }
};

TEST_F(UpgradeManagerTest, TypeTablesAndKeys) {
    // Type numbers and places in the progress order differ. Type 0, quality1, comes third, after
    // ball1 and sec1, and type 3, key, has no place, so from type 4 on the place is the type minus
    // 1. Numbers without an upgrade, such as 46, 98 and 107, give an empty key and -1.
    struct Case {
        int type;
        const char* key;
        int progress_index;
    } cases[] = {
        {0, "quality1", 2},
        {1, "ball1", 0},
        {2, "sec1", 1},
        {3, "key", -1},
        {4, "ball2", 3},
        {5, "sec2", 4},
        {6, "quality2", 5},
        {43, "ball15", 42},
        {44, "sec15", 43},
        {45, "quality15", 44},
        {99, "sec_rate", -1},
        {103, "super_key", -1},
        {106, "super_premium", -1},
        {46, "", -1},
        {-1, "", -1},
        {98, "", -1},
        {107, "", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpgradeManager::TypeToString(c.type), c.key) << c.type;
        EXPECT_EQ(UpgradeDefine::ProgressIndex(c.type), c.progress_index) << c.type;
    }
    EXPECT_EQ(UpgradeDefine::AR_TYPE_QUALITY()[0], 0);
    EXPECT_EQ(UpgradeDefine::AR_TYPE_QUALITY()[1], 6);
    EXPECT_EQ(UpgradeDefine::AR_TYPE_BALL()[14], 43);
    EXPECT_EQ(UpgradeDefine::AR_TYPE_SUPER(), (std::array<int, 5>{100, 101, 102, 104, 106}));
}

TEST_F(UpgradeManagerTest, Prices) {
    // The rows for tiers 1 and 2 follow base * 1.1^level, rounded up. Type 4 has the base 250, so
    // level 3 costs 250 * 1.331 = 332.75, which becomes 333. Type 3 costs 999 at level 0 and at
    // level 17 alike.
    struct Case {
        int type, level;
        double price;
    } cases[] = {
        {1, 0, 1},   {2, 0, 4},       {0, 0, 10},  {1, 1, 2},  // ceil(1.1)
        {4, 3, 333},                                           // ceil(250 * 1.331)
        {4, 0, 250}, {45, 0, 1.9e36}, {3, 0, 999}, {3, 17, 999},
        {99, 0, 1},  {100, 5, 5},  // not in the progress order: max(level, 1)
        {500, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(UpgradeManager::GetPay(c.type, c.level), c.price) << c.type << "@" << c.level;
}

TEST_F(UpgradeManagerTest, ValuesIncludeLevel20Doublings) {
    SetLevels("quality1=20;ball2=40;sec2=20");  // steps need the levels that earn them
    SetLv20("quality1=1;ball2=2;sec2=1");
    // The level is an argument, while the doublings come from the stored steps, so a row's level
    // need not match the stored one. For type 4 at level 5 the plain value is 10 * 5 * 60 / 500 =
    // 6, and two steps multiply it by 4 to give 24.
    struct Case {
        int type, level;
        double value;
    } cases[] = {
        {0, 0, 1},             // the quality total never drops below 1
        {0, 3, 3 * 10 * 2.0},  // one doubling
        {1, 0, 0.1},
        {1, 10, 10 * 0.10001 + 0.1},
        {2, 0, 0},
        {2, 7, 7},
        {4, 5, 4 * (10.0 * 5 * 60 / 500)},  // ball tier 2, two doublings
        {5, 2, 2 * (32.0 * 2)},             // sec tier 2, one doubling
        {6, 1, 200.0 * 1 * 60 / 10},        // quality tier 2
        {500, 3, 3},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(UpgradeManager::GetValue(c.type, c.level), c.value) << c.type;
}

TEST_F(UpgradeManagerTest, FreshGame) {
    EXPECT_DOUBLE_EQ(UpgradeManager::GetTotalValue(0), 1);
    EXPECT_DOUBLE_EQ(UpgradeManager::GetTotalValue(1), 0.1);
    EXPECT_DOUBLE_EQ(UpgradeManager::GetTotalValue(2), 0);
    EXPECT_DOUBLE_EQ(UpgradeManager::GetTotalValue(3), 0);
    EXPECT_EQ(UpgradeManager::GetProgress(), 0);
    EXPECT_TRUE(UpgradeManager::UpgradeAble());  // 1 gold buys ball1
}

TEST_F(UpgradeManagerTest, ProgressCountsOnlyTheUnbrokenRun) {
    SetLevels("ball1=1;quality1=4");
    // sec1 sits between the two in the progress order and is missing, so the run ends after ball1
    // whatever level quality1 has.
    EXPECT_EQ(UpgradeManager::GetProgress(), 1);
    UpgradeManager::Unload();
    StoreAllProgressAt(1);
    EXPECT_EQ(UpgradeManager::GetProgress(), 45);
    EXPECT_FALSE(UpgradeManager::UpgradeAble());
}

TEST_F(UpgradeManagerTest, BuyingFirstLevelRaisesChangeThenNewSlotAndLogs) {
    std::vector<std::string> order;
    UpgradeManager::OnChange.Add([&] { order.push_back("change"); });
    UpgradeManager::OnNewSlot.Add([&] { order.push_back("new"); });
    ASSERT_TRUE(UpgradeManager::Upgrade(1));
    // The order is part of the contract: a listener for the new slot runs after those for the
    // change. No key is paid here, unlike in the test with isClear set.
    EXPECT_EQ(order, (std::vector<std::string>{"change", "new"}));
    EXPECT_EQ(Wallet().Key(), 0);
    EXPECT_DOUBLE_EQ(Wallet().Gold(), 0);
    EXPECT_EQ(memory_prefs.GetString("UpgradeManager.data"), "ball1=1");
    EXPECT_EQ(analytics.events.back(), "shop-ball");

    // Not affordable: nothing changes.
    order.clear();
    EXPECT_FALSE(UpgradeManager::Upgrade(2));
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(UpgradeManager::GetLevel(2), 0);
    // Type 77 lies in the gap between 45 and 99 and has no key, so it is refused like an upgrade
    // that costs too much.
    EXPECT_FALSE(UpgradeManager::Upgrade(77));
}

TEST_F(UpgradeManagerTest, AffordabilityAtExactlyThePrice) {
    Wallet().SetGold(4);
    // With ball1 owned, the next slot is sec1 at exactly 4 gold, so the price check has to accept
    // equality.
    SetLevels("ball1=1");
    EXPECT_TRUE(UpgradeManager::UpgradeAble());
    EXPECT_TRUE(UpgradeManager::Upgrade(2));
    EXPECT_DOUBLE_EQ(Wallet().Gold(), 0);
    EXPECT_FALSE(UpgradeManager::UpgradeAble());  // quality1 costs 10
}

TEST_F(UpgradeManagerTest, NewSlotAfterTheStoryEscapeAlsoPaysAKey) {
    // With this value stored, the first level of a slot pays a key on top of the upgrade. The 10
    // gold set below are the exact price of quality1.
    memory_prefs.SetInt("isClear", 5);
    SetLevels("ball1=1;sec1=1");
    Wallet().SetGold(10);
    ASSERT_TRUE(UpgradeManager::Upgrade(0));
    EXPECT_EQ(Wallet().Key(), 1);
    EXPECT_EQ(analytics.events.back(), "shop-quality");
    Wallet().SetGold(100);
    ASSERT_TRUE(UpgradeManager::Upgrade(0));  // a second level is no new slot
    EXPECT_EQ(Wallet().Key(), 1);
}

TEST_F(UpgradeManagerTest, Level20StepsComeAtEveryTwentyLevels) {
    struct Case {
        int level, steps_taken;
        bool offered;
    } cases[] = {{19, 0, false}, {20, 0, true}, {39, 1, false}, {40, 1, true}, {45, 1, true}, {45, 2, false}};
    // A step is offered while level / 20, rounded down, is greater than the steps taken. Level 45
    // gives 2, so a second step is offered after one and none after two; at level 39 the single
    // step is already used.
    for (const auto& c : cases) {
        // The rows share one test, so the levels loaded for the row before have to go first.
        UpgradeManager::Unload();
        SetLevels("ball1=" + std::to_string(c.level));
        SetLv20(c.steps_taken ? "ball1=" + std::to_string(c.steps_taken) : "");
        EXPECT_EQ(UpgradeManager::Upgrade20(1), c.offered) << c.level << "/" << c.steps_taken;
        EXPECT_EQ(UpgradeManager::GetLv20(1), c.steps_taken + (c.offered ? 1 : 0));
    }
    EXPECT_FALSE(UpgradeManager::Upgrade20(46));
}

TEST_F(UpgradeManagerTest, SecRateAddsTheCurrentTotalAndTheBoostDoublesIt) {
    bool boost = true;
    Links().boost_active = [&] { return boost; };
    SetLevels("ball1=1;sec1=3");
    // sec1 at level 3 gives 3, doubled by the boost to 6. Buying type 99 adds that boosted total
    // to the saved rate, 0 + 6, and the saved rate is itself doubled afterwards: (3 + 6) * 2 = 18.
    // When the boost ends, 9 remain.
    EXPECT_DOUBLE_EQ(UpgradeManager::GetTotalValue(2), 6);
    ASSERT_TRUE(UpgradeManager::Upgrade(99));
    EXPECT_DOUBLE_EQ(UpgradeManager::GetSecRate(), 6);
    EXPECT_DOUBLE_EQ(UpgradeManager::GetTotalValue(2), 18);  // (3 + 6) doubled
    EXPECT_EQ(memory_prefs.GetString("UpgradeManager.sec_rate"), "6");
    boost = false;
    EXPECT_DOUBLE_EQ(UpgradeManager::GetTotalValue(2), 9);
    EXPECT_DOUBLE_EQ(Wallet().Gold(), 1);  // the sec rate is paid for elsewhere
}

TEST_F(UpgradeManagerTest, SuperUpgradesPriceValueAndCurrency) {
    struct Case {
        int type, level;
        double value, pay;
    } cases[] = {
        {100, 0, 60, 20}, {100, 1, 100, 20}, {101, 2, 10, 2}, {102, 0, 0, 1}, {103, 3, 30, 500},
        {104, 10, 50, 3}, {105, 1, 10, 2},   {106, 4, 20, 2}, {3, 0, 0, 10},  {200, 2, 0, 14},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(UpgradeManager::GetSuperValue(c.type, c.level), c.value) << c.type;
        EXPECT_DOUBLE_EQ(UpgradeManager::GetSuperPay(c.type, c.level), c.pay) << c.type;
    }
    // Type 100 costs 20 keys and type 103 costs 500 gems. With 499 gems the refusal must leave the
    // gems alone, and the key purchase after it leaves 25 - 20 = 5 keys and the same 499 gems.
    Wallet().SetKey(25);
    Wallet().SetGem(499);
    EXPECT_FALSE(UpgradeManager::SuperUpgradeAble(103));  // gems, 500
    EXPECT_FALSE(UpgradeManager::SuperUpgrade(103));
    EXPECT_TRUE(UpgradeManager::SuperUpgrade(100));
    EXPECT_EQ(Wallet().Key(), 5);
    EXPECT_EQ(Wallet().Gem(), 499);
    EXPECT_EQ(analytics.events.back(), "shop-super_agg");
    Wallet().SetGem(500);
    EXPECT_TRUE(UpgradeManager::SuperUpgrade(103));
    EXPECT_EQ(Wallet().Gem(), 0);
    EXPECT_EQ(UpgradeManager::GetLevel(103), 1);
    EXPECT_FALSE(UpgradeManager::SuperUpgrade(123));
}

TEST_F(UpgradeManagerTest, EscapeKeys) {
    // Progress 20 pays 20 * 21 / 2 + 2 * 20 = 250 keys. super_key adds 10 % a level, so level 2
    // makes 300. The double costs 500 gems and applies after that bonus, which gives 600.
    struct Case {
        int super_key_level;
        bool doubled;
        int keys;
        int gems = 0;
        int gems_after = 0;
    } cases[] = {{0, false, 250},          {2, false, 300},
                 {2, true, 600, 500, 0},   {0, true, 500, 700, 200},
                 {0, true, 250, 499, 499}};  // too few gems for the double: single keys, gems kept
    for (const auto& c : cases) {
        // Each row is a new game, so both the state in memory and the store are emptied before the
        // levels are written.
        test::ResetGameState();
        memory_prefs.DeleteAll();
        PrepareAnalytics();
        StoreAllProgressAt(1, 20);
        if (c.super_key_level) {
            SetLevels(memory_prefs.GetString("UpgradeManager.data") +
                      ";super_key=" + std::to_string(c.super_key_level));
        }
        Wallet().SetGem(c.gems);
        GameData::IsDoubleEscape = c.doubled;
        UpgradeManager::Escape();
        EXPECT_EQ(Wallet().Key(), c.keys) << c.super_key_level << c.doubled;
        EXPECT_EQ(Wallet().Gem(), c.gems_after) << c.gems;
        // The gems are compared in the store as well, because a restart would read that number and
        // not the one in memory.
        EXPECT_EQ(memory_prefs.GetInt("GoldManager.gem", 0), c.gems_after);
        // The request for a double lasts for one escape and is cleared even when the gems did not
        // suffice.
        EXPECT_FALSE(GameData::IsDoubleEscape);
    }
}

TEST_F(UpgradeManagerTest, EscapeResetsTheRunAndKeepsWhatItShould) {
    StoreAllProgressAt(3, 21);
    SetLevels(memory_prefs.GetString("UpgradeManager.data") + ";key=1;super_ball=2");
    SetLv20("ball1=1");
    memory_prefs.SetString("UpgradeManager.sec_rate", "12.5");
    memory_prefs.SetFloat("SAVE_SCROLL_Y", 300);
    Wallet().SetGold(5000);
    Wallet().SetGem(7);
    // Starting at -1 tells a call with 0 apart from no call at all.
    float applied_scroll = -1;
    Links().apply_upgrade_scroll = [&](float y) { applied_scroll = y; };

    UpgradeManager::Escape();

    // The run's levels are removed while key and super_ball stay. ball1 and sec1 come back at
    // level 1 behind the kept entries, which is why the progress is 2 and not 0.
    EXPECT_EQ(memory_prefs.GetString("UpgradeManager.data"), "key=1;super_ball=2;ball1=1;sec1=1");
    EXPECT_EQ(memory_prefs.GetString("UpgradeManager.data_lv20"), "");
    EXPECT_EQ(memory_prefs.GetString("UpgradeManager.sec_rate"), "0");
    EXPECT_DOUBLE_EQ(Wallet().Gold(), 1);
    EXPECT_EQ(Wallet().Gem(), 7);
    // Progress 21 pays 231 + 42 = 273 keys. The stored level of 3 plays no part in the sum, only
    // the number of slots does.
    EXPECT_EQ(Wallet().Key(), 21 * 22 / 2 + 42);
    EXPECT_FLOAT_EQ(memory_prefs.GetFloat("SAVE_SCROLL_Y"), 0);
    EXPECT_FLOAT_EQ(applied_scroll, 0);
    EXPECT_EQ(memory_prefs.GetInt("count_escape2"), 1);
    EXPECT_EQ(UpgradeManager::GetProgress(), 2);
}

TEST_F(UpgradeManagerTest, EscapeBelowProgress20ChangesNothing) {
    StoreAllProgressAt(1, 19);
    const std::string before = memory_prefs.GetString("UpgradeManager.data");
    int changes = 0;
    UpgradeManager::OnChange.Add([&] { ++changes; });
    std::string lock;
    Links().show_lock_notice = [&](const std::string& m) { lock = m; };
    EXPECT_FALSE(UpgradeManager::CheckEscape());
    EXPECT_EQ(lock, "Unlock at Level 20");
    // Escape tests the progress itself, so a caller that ignores the answer of CheckEscape still
    // gets no keys and loses no levels.
    UpgradeManager::Escape();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Wallet().Key(), 0);
    EXPECT_EQ(memory_prefs.GetString("UpgradeManager.data"), before);
}

TEST_F(UpgradeManagerTest, EscapeCounterOnlyAdvancesWithAMatchingCheck) {
    struct Case {
        bool has_check;
        int stored_count, check_xor_offset;
        int expected_count;
    } cases[] = {{false, 0, 0, 1}, {true, 4, 0, 5}, {true, 4, 1, 4}};
    // The check value is the count XORed with kEscapeCheck. The last row stores the check of 5
    // beside a count of 4, so the pair does not match and the count stays at 4. With no check
    // stored, a count of 0 still moves on to 1.
    for (const auto& c : cases) {
        test::ResetGameState();
        memory_prefs.DeleteAll();
        StoreAllProgressAt(1, 20);
        memory_prefs.SetInt("count_escape2", c.stored_count);
        if (c.has_check)
            memory_prefs.SetInt("count_escape2_key",
                                (c.stored_count + c.check_xor_offset) ^ UpgradeManager::kEscapeCheck);
        UpgradeManager::Escape();
        EXPECT_EQ(memory_prefs.GetInt("count_escape2"), c.expected_count);
        EXPECT_EQ(Wallet().Key(), 250);  // keys are paid either way
    }
}

TEST_F(UpgradeManagerTest, LoadDictSkipsBadPieces) {
    struct Case {
        const char* text;
        const char* saved;
    } cases[] = {
        {"ball1=3;;sec1=x;=5;quality1=2", "ball1=3;quality1=2"},
        {"ball1=3;ball1=4", "ball1=4"},
        {"noequals;ball1=+2; sec1 = 7 ", "ball1=2; sec1 =7"},
        {"ball1=99999999999", ""},
        {";;;", ""},
    };
    // Unreadable pieces are dropped one by one and the rest is kept; of two entries for one key
    // the later wins. Spaces around a number are accepted, but a key is taken as written, so "
    // sec1 " becomes an entry of its own. 99999999999 does not fit an int and is dropped.
    for (const auto& c : cases) {
        LevelDict d;
        d.ParseInto(c.text);
        EXPECT_EQ(d.Serialize(), c.saved) << c.text;
    }
}

TEST_F(UpgradeManagerTest, FullResetWipesEveryUpgrade) {
    SetLevels("ball1=4;key=1;super_key=2");
    // This read loads the levels, so emptying the store alone would not change the answers below;
    // the reset event has to make the manager forget them.
    EXPECT_EQ(UpgradeManager::GetLevel(103), 2);
    memory_prefs.DeleteAll();
    Links().on_full_reset.Invoke();
    EXPECT_EQ(UpgradeManager::GetLevel(1), 0);
    EXPECT_EQ(UpgradeManager::GetLevel(103), 0);
    EXPECT_EQ(UpgradeManager::GetLevel(3), 0);
}

TEST_F(UpgradeManagerTest, ProductionLinesFollowTheTier1Levels) {
    // Keeps the last text for each family, where the index equals the tier 1 type: 0 quality, 1
    // ball, 2 sec.
    struct Hud : ProductionHud {
        void SetProductionLine(int family, bool visible, const std::string& text) override {
            lines[family] = visible ? text : "(hidden)";
        }
        std::string lines[3];
    } hud;
    Links().production_hud = &hud;
    Links().localize = [](const std::string& key) { return key + ":{0}"; };
    Links().pet_premium = [] { return std::optional<bool>(true); };
    SetLevels("ball1=1;sec1=2;quality1=1;super_premium=2");
    UpgradeManager::UpdateSec();
    EXPECT_EQ(hud.lines[2], "slotshop_sec:2");
    // The value is 1 * 0.10001 + 0.1 = 0.20001 and is shown shortened.
    EXPECT_EQ(hud.lines[1], "slotshop_ball:0.2");
    // super_premium is worth 5 % a level, so level 2 adds 10 % to 50.
    EXPECT_EQ(hud.lines[0], "slotshop_q:55");  // 10 * 5 premium, +10 % from super_premium
    UpgradeManager::Unload();
    SetLevels("ball1=1");
    UpgradeManager::UpdateSec();
    // Without a level in sec1 and quality1 their lines are hidden rather than shown with a zero.
    EXPECT_EQ(hud.lines[2], "(hidden)");
    EXPECT_EQ(hud.lines[0], "(hidden)");
}

// Returns the text instead of storing it, because the kill cases put it into a starting store of
// their own and not into memory_prefs.
std::string AllProgressAt(int level, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (!text.empty()) text += ";";
        text += UpgradeManager::TypeToString(UpgradeDefine::AR_TYPE()[i]) + "=" + std::to_string(level);
    }
    return text;
}

// A kill between the payment and what it bought must not keep one without the other.
TEST_F(UpgradeManagerTest, APaymentAndWhatItBuysSurviveAKillAtAnyWriteTogether) {
    GoldManager* wallet = nullptr;
    // The wallet is looked up at each use, since every round resets the game several times and a
    // reference taken earlier could be stale.
    auto w = [&]() -> GoldManager& { return *(wallet = &GoldManager::GetInstance()); };
    // before and after each describe a complete state. A mixture, such as 90 gold without the
    // level, matches neither and fails the case.
    struct Case {
        const char* name;
        Values start;
        std::function<void()> act;
        std::function<bool()> before, after;
    } cases[] = {
        {"first level of a slot after the story escape (gold, level and a key)",
         {{"GoldManager.gold", std::string("100")},
          {"UpgradeManager.data", std::string("ball1=1;sec1=1")},
          {"isClear", 5}},
         [] { ASSERT_TRUE(UpgradeManager::Upgrade(UpgradeManager::kQuality1)); },
         [&] {
             return w().Gold() == 100 && UpgradeManager::GetLevel(UpgradeManager::kQuality1) == 0 &&
                    w().Key() == 0;
         },
         [&] {
             return w().Gold() == 90 && UpgradeManager::GetLevel(UpgradeManager::kQuality1) == 1 &&
                    w().Key() == 1;
         }},
        {"super upgrade paid in keys",
         {{"GoldManager.key", 5}},
         [] { ASSERT_TRUE(UpgradeManager::SuperUpgrade(UpgradeManager::kSuperBall)); },
         [&] { return w().Key() == 5 && UpgradeManager::GetLevel(UpgradeManager::kSuperBall) == 0; },
         [&] { return w().Key() == 4 && UpgradeManager::GetLevel(UpgradeManager::kSuperBall) == 1; }},
        {"escape (keys, reset, gold, counter)",
         {{"GoldManager.gold", std::string("5000")},
          {"GoldManager.key", 3},
          {"UpgradeManager.data", AllProgressAt(20, 20)},
          {"UpgradeManager.data_lv20", std::string("ball1=1")},
          {"UpgradeManager.sec_rate", std::string("7")}},
         [] { UpgradeManager::Escape(); },
         [&] {
             // The counter must be absent here and not merely 0, so a write of the counter alone
             // already counts as a change.
             return w().Key() == 3 && UpgradeManager::GetProgress() == 20 && w().Gold() == 5000 &&
                    UpgradeManager::GetSecRate() == 7 &&
                    UpgradeManager::GetLv20(UpgradeManager::kBall1) == 1 &&
                    !Services::Prefs().HasKey("count_escape2");
         },
         [&] {
             // 3 keys were held and progress 20 pays 250. Progress is 2 because ball1 and sec1
             // restart at level 1.
             return w().Key() == 253 && UpgradeManager::GetProgress() == 2 && w().Gold() == 1 &&
                    UpgradeManager::GetSecRate() == 0 &&
                    UpgradeManager::GetLv20(UpgradeManager::kBall1) == 0 &&
                    Services::Prefs().GetInt("count_escape2") == 1;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whether a given cut leaves the old or the new state does not matter, as long as it is
        // wholly one of them.
        KillAtEveryWrite(c.start, c.act, [&] {
            const bool before = c.before(), after = c.after();
            EXPECT_TRUE(before || after) << "gold " << w().Gold() << ", keys " << w().Key() << ", progress "
                                         << UpgradeManager::GetProgress();
        });
    }
}

TEST_F(UpgradeManagerTest, DoctoredLevelsAreReadWithinTheirRange) {
    // Negative levels read as 0 and levels that are too high as the maximum of their type, while
    // 40 is in range and stays.
    SetLevels("ball1=-5;sec1=2147483647;quality1=40;key=2147483647;super_agg=-3;super_ball=100000;other=-2");
    SetLv20("quality1=5;ball1=1;sec1=-1;other=4");
    memory_prefs.SetString("UpgradeManager.sec_rate", "-12");
    EXPECT_EQ(UpgradeManager::GetLevel(UpgradeManager::kBall1), 0);
    const int sec_max = UpgradeManager::GetMaxLevel(UpgradeManager::kSec1);
    EXPECT_EQ(UpgradeManager::GetLevel(UpgradeManager::kSec1), sec_max);
    EXPECT_EQ(UpgradeManager::GetLevel(UpgradeManager::kQuality1), 40);
    // One below INT_MAX, so adding a level to what was read cannot overflow.
    EXPECT_EQ(UpgradeManager::GetLevel(UpgradeManager::kKey), INT_MAX - 1);
    EXPECT_EQ(UpgradeManager::GetLevel(UpgradeManager::kSuperAgg), 0);
    EXPECT_EQ(UpgradeManager::GetLevel(UpgradeManager::kSuperBall),
              UpgradeManager::GetMaxLevel(UpgradeManager::kSuperBall));
    // Two doublings at level 40, not five: a doctored save must not multiply income.
    EXPECT_EQ(UpgradeManager::GetLv20(UpgradeManager::kQuality1), 2);
    // ball1 reads as level 0, which earns no step, so the stored one does not count. The negative
    // step of sec1 reads as 0.
    EXPECT_EQ(UpgradeManager::GetLv20(UpgradeManager::kBall1), 0);
    EXPECT_EQ(UpgradeManager::GetLv20(UpgradeManager::kSec1), 0);
    EXPECT_EQ(UpgradeManager::GetSecRate(), 0);
    memory_prefs.SetString("UpgradeManager.sec_rate", "1.7e308");
    UpgradeManager::Unload();
    ASSERT_TRUE(UpgradeManager::Upgrade(UpgradeManager::kSecRate));  // 1.7e308 twice over
    // The sum leaves the range of a double and is held at DBL_MAX instead of becoming infinite.
    // The read after Unload shows that the saved text gives back the same number.
    EXPECT_EQ(UpgradeManager::GetSecRate(), DBL_MAX);
    UpgradeManager::Unload();
    EXPECT_EQ(UpgradeManager::GetSecRate(), DBL_MAX);

    // The maximum is the last level with a price its currency can hold, and nothing buys past it.
    EXPECT_TRUE(std::isfinite(UpgradeManager::GetPay(UpgradeManager::kSec1, sec_max - 1)));
    EXPECT_FALSE(std::isfinite(UpgradeManager::GetPay(UpgradeManager::kSec1, sec_max)));
    const int ball_max = UpgradeManager::GetMaxLevel(UpgradeManager::kSuperBall);
    EXPECT_LE(UpgradeManager::GetSuperPay(UpgradeManager::kSuperBall, ball_max - 1), INT_MAX);
    EXPECT_GT(UpgradeManager::GetSuperPay(UpgradeManager::kSuperBall, ball_max), INT_MAX);
    // Both currencies are at their largest value, so an ordinary shortage cannot be the reason for
    // the refusals below.
    Wallet().SetGold(DBL_MAX);
    Wallet().SetKey(INT_MAX);
    EXPECT_FALSE(UpgradeManager::Upgrade(UpgradeManager::kSec1));
    EXPECT_FALSE(UpgradeManager::Upgrade(UpgradeManager::kKey));
    EXPECT_FALSE(UpgradeManager::SuperUpgrade(UpgradeManager::kSuperBall));
    EXPECT_EQ(UpgradeManager::GetLevel(UpgradeManager::kSec1), sec_max);
}

TEST_F(UpgradeManagerTest, UpgradeDataOfTheWrongKindReadsAsEmptyAndSaysSo) {
    const std::string log_path = test::MakeTempDir("upgrade-log") + "/wobble.log";
    Log::Open(log_path);
    // A number under a key that should hold text must not stop the load: the levels read as empty
    // and the log says why.
    memory_prefs.SetInt("UpgradeManager.data", 12);
    // Two pieces are unreadable, "ball1=x" and "=3". The empty piece between the semicolons is
    // skipped without being counted.
    memory_prefs.SetString("UpgradeManager.data_lv20", "ball1=x;;=3");
    EXPECT_EQ(UpgradeManager::GetProgress(), 0);
    // The log is closed before it is read, so that the file holds everything written to it.
    Log::Close();
    std::ifstream in(log_path);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("UpgradeManager.data is not text"), std::string::npos) << log;
    EXPECT_NE(log.find("skipped 2 unreadable pieces of UpgradeManager.data_lv20"), std::string::npos) << log;
}

// The real thing: a game buying upgrades in a loop, killed at random instants and restarted on what it
// left; each start checks that the gold and the levels agree with the income it recorded.
TEST(UpgradeKill, KilledAtRandomNeverKeepsGoldPaidWithoutTheLevel) {
    const std::string exe = WOBBLE_BINARY_DIR "/tests/upgrade_buyer";
    // All rounds share this directory, so each start finds what the killed process before it left
    // and the levels add up.
    const std::string dir = test::MakeTempDir("upgrade-kill");
    const unsigned seed = std::random_device{}();
    // Puts the seed into failure messages, so the same series of delays can be drawn again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay_ms(1, 40);
    int last_levels = 0;
    // Rounds 0 to 99 check the save and then buy until killed. Round 100 only checks, so the last
    // kill is examined too.
    for (int round = 0; round <= 100; ++round) {
        SCOPED_TRACE("start " + std::to_string(round));
        std::vector<std::string> argv = {exe, dir};
        if (round == 100) argv.push_back("--check-only");  // the check after the last kill
        test::ChildProcess buyer(argv);
        ASSERT_TRUE(buyer.Running());
        const std::string check = buyer.WaitForLine("check ", 20);
        // Stops here on an unexpected line, because the conversion below throws without a number.
        // The prefix is nine characters long, hence substr(9).
        ASSERT_EQ(check.rfind("check ok ", 0), 0u) << check;
        last_levels = std::stoi(check.substr(9));
        if (round == 100) break;
        // The delay is counted from this line on, so the kill does not fall into start-up or the
        // check.
        ASSERT_EQ(buyer.WaitForLine("ready", 20), "ready");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(rng)));
        // SIGKILL cannot be caught, so the process gets no chance to finish or tidy up a write.
        buyer.Kill(SIGKILL);
    }
    // Kills that all land before the first purchase would prove nothing.
    EXPECT_GE(last_levels, 100);
    // A failed ASSERT returns before this point and leaves the save in place to be looked at.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wobble
