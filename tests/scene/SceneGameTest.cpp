/*
 * Calls SceneGame's handlers directly on a small node tree and checks hunger, cleanliness,
 * premium, tap payments, reward positions and the customising walk. The stage comes from the
 * "isClear" pref and the busy state from state_game, and tests set both by hand to open or close a
 * path. Taps pass through OnPetTouch to the shared wallet, while pet events such as a finished
 * meal are fed in by calling the handler. Customising is the one flow that also moves a real Pet.
 */
#include "scene/SceneGame.h"

#include <gtest/gtest.h>

#include "economy/EconomyLinks.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/Random.h"
#include "platform/scene/World.h"
#include "scene/Pet.h"
#include "shell/BackManager.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class SceneGameTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        World::Get().Reset();
        BackManager::Reset();
        Random::Seed(3);
        Node* root = World::Get().SceneRoot().CreateChild("game");
        // Names and nesting are part of the setup: the tests look up scrollview/area/pet and
        // btns_bottom/mc_premium by path. The tree is complete before SceneGame is added to its
        // root.
        root->CreateChild("scrollview")->CreateChild("area")->CreateChild("pet")->AddComponent<Pet>();
        root->CreateChild("btns_bottom")->CreateChild("mc_premium");
        game = root->AddComponent<SceneGame>();
        // The effect hook is static, so it is cleared to let taps run without one.
        SceneGame::show_gold_effect = nullptr;
    }
    void TearDown() override {
        World::Get().Reset();
        BackManager::Reset();
        GameFixture::TearDown();
    }
    Node* Badge() { return game->node()->Find("btns_bottom/mc_premium"); }
    SceneGame* game = nullptr;
};

TEST_F(SceneGameTest, PremiumNeedsStageTwoAndBothValuesAbove90) {
    EXPECT_FLOAT_EQ(game->hunger, 30);
    game->UpdateHungerClean(91, 91);
    EXPECT_FALSE(game->IsPremium());  // stage 1
    EXPECT_FALSE(Badge()->ActiveSelf());
    memory_prefs.SetInt("isClear", 2);
    game->UpdateHungerClean(91, 91);
    EXPECT_TRUE(game->IsPremium());
    EXPECT_TRUE(Badge()->ActiveSelf());
    // Both values must be strictly above 90, so exactly 90 loses premium even with the other at
    // 100.
    game->UpdateHungerClean(90, 100);
    EXPECT_FALSE(game->IsPremium());
}

TEST_F(SceneGameTest, FoodIsCappedAndWashingPays30ASecond) {
    game->UpdateHungerClean(80, 30);
    game->state_game = GameState::FOOD;
    // Starting from 80, the meal fills hunger only up to 100, and finishing it also frees the game
    // state.
    game->OnMotionFinish(static_cast<int>(PetState::FOOD));
    EXPECT_FLOAT_EQ(game->hunger, 100);
    EXPECT_EQ(game->state_game, GameState::NONE);
    for (int i = 0; i < 60; ++i) {
        loop.Step(1.0 / 60);
        // Washing pays by the loop's frame time, so the loop is stepped before each call: 60 steps
        // of 1/60 s at 30 a second raise clean from 30 to 60. The small tolerance covers float
        // rounding.
        game->OnWashing(true);
    }
    EXPECT_NEAR(game->clean, 60, 0.01);
    game->GameUp();
    EXPECT_FLOAT_EQ(game->hunger, 98);
}

TEST_F(SceneGameTest, RepeatedTapsOnOneSpotAreCaughtAsAutomated) {
    int accepted = 0;
    for (int tap = 1; tap <= 60; ++tap) {
        const bool rejected = game->IsMacro({100, 200});
        // The first 21 taps must pass and those from 42 on must be rejected. Taps 22 to 41 may go
        // either way, so no exact starting point is fixed here.
        if (tap <= 21) {
            EXPECT_FALSE(rejected) << tap;
        }
        if (tap >= 42) {
            EXPECT_TRUE(rejected) << tap;
        }
        accepted += rejected ? 0 : 1;
    }
    EXPECT_GE(accepted, 21);
    EXPECT_FALSE(game->IsMacro({101.5f, 200}));  // moving a unit starts the count again
    EXPECT_EQ(game->count_macro, 0u);
}

TEST_F(SceneGameTest, TapsPayTheBallTotalFromStageTwo) {
    memory_prefs.SetString("UpgradeManager.data", "ball1=1");
    // Drops the cached levels so that the string written above is read. Without it ball1 would
    // still count as not bought.
    UpgradeManager::Unload();  // the screen's lessons have read the levels already
    GoldManager& wallet = GoldManager::GetInstance();
    wallet.SetGold(10);
    game->OnPetTouch({0, 0});  // stage 1: nothing
    EXPECT_DOUBLE_EQ(wallet.Gold(), 10);
    memory_prefs.SetInt("isClear", 2);
    // Each tap lands 5 units from the last, so the check for repeated taps on one spot does not
    // reject them. Twenty taps at 0.20001 bring 10 to 14.0002.
    for (int i = 0; i < 20; ++i) game->OnPetTouch({static_cast<float>(i * 5), 0});
    EXPECT_NEAR(wallet.Gold(), 10 + 20 * 0.20001, 1e-9);
    // The boost is inside the ball total already: a tap pays it doubled once, not twice.
    Links().boost_active = [] { return true; };
    const double before = wallet.Gold();
    game->OnPetTouch({999, 0});
    EXPECT_NEAR(wallet.Gold() - before, 2 * 0.20001, 1e-9);
    Links().boost_active = nullptr;
    game->state_game = GameState::FOOD;  // busy: ignored
    game->OnPetTouch({500, 0});
    // 22 shares in total: 20 plain taps and one boosted tap worth two. The tap during FOOD adds
    // nothing.
    EXPECT_NEAR(wallet.Gold(), 10 + 22 * 0.20001, 1e-9);
}

TEST_F(SceneGameTest, RewardLabelsRiseAboveThePointerAndClearOfTheBallScore) {
    // The score panel as laid out: centred 236 above the middle, 320 x 150 (y 161 to 311).
    Node* panel = game->node()->CreateChild("popup")->CreateChild("pop_ball");
    panel->position = {0, 236};
    panel->size = {320, 150};
    struct Case {
        const char* name;
        bool panel_shown;
        Vec2 pointer;
        float scale;
        float label_y;
    };
    // A label normally sits 100 above the pointer. From y = 100 that is 200, inside the panel, so
    // it is lowered to 64. From -60 it would be 40, which a normal label could keep, but the
    // doubled one has a limit of 161 - 12 - 50 - 70 = 29.
    const Case cases[] = {
        {"no game on", false, {0, 100}, 1, 200},
        {"would rise across the score", true, {0, 100}, 1, 161 - 12 - 50 - 35},
        {"well below it", true, {0, -100}, 1, 0},
        {"above it", true, {0, 400}, 1, 500},
        {"a doubled label is taller", true, {0, -60}, 2, 161 - 12 - 50 - 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->SetActive(c.panel_shown);
        const SceneGame::GoldRewardFx fx = SceneGame::RewardAt(c.pointer, 5, c.scale, 2);
        EXPECT_FLOAT_EQ(fx.label.x, c.pointer.x);
        EXPECT_FLOAT_EQ(fx.label.y, c.label_y);
        EXPECT_FLOAT_EQ(fx.cans_from.y, c.pointer.y);  // the cans leave from the tap itself
        EXPECT_EQ(fx.cans, 2);
    }
}

TEST_F(SceneGameTest, CustomisingBringsTheChickToTheMiddleOfTheView) {
    Node* area = game->node()->Find("scrollview/area");
    Pet* pet = area->Find("pet")->GetComponent<Pet>();
    area->position.x = -120;  // the room scrolled: the middle of the view is at x = 120 in the room
    pet->node()->position.x = 40;
    game->OnClickCustom();
    EXPECT_EQ(game->State(), GameState::CUSTOM);
    // The walk from 40 to 120 is 80 units, about 48 frames at the pet's 1.7 units each, so two
    // seconds are ample.
    for (int i = 0; i < 120; ++i) World::Get().Update(1.0f / 60);
    EXPECT_FLOAT_EQ(pet->node()->position.x, 120);
    EXPECT_EQ(pet->State(), PetState::STAY);
    EXPECT_FALSE(pet->lockWalk);

    // Closed before it got there, it wanders again instead of waiting for an arrival.
    game->state_game = GameState::NONE;
    game->OnClickCustom();
    // Moves the pet far from the middle so that the walk is still unfinished when the panel
    // closes. The walk lock must then be released by closing, as no arrival will do it.
    pet->node()->position.x = -300;
    game->OnCloseCustom();
    EXPECT_FALSE(pet->lockWalk);
    EXPECT_EQ(pet->State(), PetState::HAPPY);
}

}  // namespace
}  // namespace wobble
