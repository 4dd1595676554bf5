/*
 * Plays the ball minigame without a display, from the launch and the scoring taps to the floor
 * that ends it, together with its score panel and the bare ball physics. The fixture builds the
 * node tree that the game looks up by path, stores the upgrades and counts the finish events.
 * Tests then start a game, pass the first second in which taps do not count, and drive taps or
 * launches directly. The score and best score are static, so they outlive a single game.
 */
#include "scene/BallGame.h"

#include <gtest/gtest.h>

#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/Random.h"
#include "platform/scene/World.h"
#include "scene/Pet.h"
#include "scene/SceneGame.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class BallGameTest : public test::GameFixture {
protected:
    // The nodes, and the ball component on its node, exist before BallGame is added. The upgrade
    // string is stored before any test starts a game, since the pay per hit depends on it.
    void SetUp() override {
        GameFixture::SetUp();
        World::Get().Reset();
        Random::Seed(11);
        Node* root = World::Get().SceneRoot().CreateChild("game");
        Node* area = root->CreateChild("scrollview")->CreateChild("area");
        area->CreateChild("pet")->position = {0, -100};
        Node* rect = area->CreateChild("rect");
        rect->position = {20, 230};
        rect->size = {1240, 660};
        Node* ball = area->CreateChild("ball");
        ball->AddComponent<BallObject>();
        game = root->AddComponent<BallGame>();
        memory_prefs.SetString("UpgradeManager.data", "ball1=1;sec1=1;quality1=1;super_ball=4");  // +20 %
        finishes = BallGame::OnFinish.Add([this] { ++finished; });
    }
    void TearDown() override {
        World::Get().Reset();
        GameFixture::TearDown();
    }
    // Steps the loop and then the components by the same sixtieth of a second, so 60 calls make
    // one second for timers and movement alike.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            loop.Step(1.0 / 60);
            World::Get().Update(1.0f / 60);
        }
    }
    // Looked up afresh by path on each call. The lookup also has to find a hidden ball, because
    // one test reads its active state after the game has ended.
    BallObject& Ball() { return *game->node()->Find("scrollview/area/ball")->GetComponent<BallObject>(); }
    BallGame* game = nullptr;
    int finished = 0;
    ScopedConnection finishes;
};

TEST_F(BallGameTest, TapsScorePayAndDoubleFromThirty) {
    game->StartGame();
    Frames(61);  // taps count after a second
    ASSERT_TRUE(game->isClickEnable);
    GoldManager& wallet = GoldManager::GetInstance();
    const double per_hit = UpgradeManager::GetTotalValue(UpgradeManager::kFamilyBall);
    std::vector<SceneGame::GoldRewardFx> shown;
    // The hook captures a local vector by reference, so it is cleared again before that vector
    // goes out of scope.
    SceneGame::show_gold_effect = [&shown](const SceneGame::GoldRewardFx& fx) { shown.push_back(fx); };
    for (int tap = 1; tap <= 29; ++tap) game->OnClickBall();
    const double after29 = wallet.Gold();
    // The wallet starts at 1 gold, and the first 29 hits pay the plain rate with no bonus.
    EXPECT_NEAR(after29, 1 + 29 * per_hit, 1e-9);
    game->OnClickBall();  // the 30th
    SceneGame::show_gold_effect = nullptr;
    // The 30th hit adds the 20 % bonus and then doubles the sum: a rate of 10 would pay (10 + 2) *
    // 2 = 24.
    EXPECT_NEAR(wallet.Gold() - after29, (per_hit + per_hit * 20 / 100) * 2, 1e-9);
    // One can and a plain label per hit; from the 30th a label twice as big and two cans.
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_EQ(shown[28].cans, 1);
    EXPECT_FLOAT_EQ(shown[28].label_scale, 1);
    EXPECT_EQ(shown[29].cans, 2);
    EXPECT_FLOAT_EQ(shown[29].label_scale, 2);
    EXPECT_NEAR(shown[29].amount, (per_hit + per_hit * 20 / 100) * 2, 1e-9);
    EXPECT_EQ(BallGame::score, 30);
    EXPECT_EQ(memory_prefs.GetInt("ballBestScore"), 30);
    EXPECT_FLOAT_EQ(game->ballSpeed, BallGame::kMaxSpeed);  // capped long before
}

TEST_F(BallGameTest, ScorePanelPopsInAndLeavesASecondAfterTheGame) {
    Node* panel = game->node()->CreateChild("pop_ball");
    panel->SetActive(false);
    Node* best_mark = panel->CreateChild("go_new");
    PopBall* pop = panel->AddComponent<PopBall>();
    // Both values are static and may hold an earlier test's score, so they are cleared to make the
    // tie certain.
    BallGame::score = 0;
    BallGame::bestScore = 0;
    pop->Open();
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_TRUE(best_mark->ActiveSelf());  // a first game ties the best of 0
    Frames(20);
    EXPECT_FLOAT_EQ(panel->scale.x, 1);

    BallGame::OnFinish.Invoke();
    Frames(54);  // 0.9 s: the final score still shows
    EXPECT_TRUE(panel->ActiveSelf());
    Frames(18);  // past 1 s and the short leave
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_FLOAT_EQ(panel->scale.x, 1);  // back at its resting size for the next game

    // A new game opened while the panel is leaving keeps it.
    pop->Open();
    BallGame::OnFinish.Invoke();
    // 1.05 s is just past the one second wait, so the panel is caught in the middle of leaving.
    Frames(63);
    pop->Open();
    // Half a second more would let an uncancelled leave finish and hide the panel.
    Frames(30);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FLOAT_EQ(panel->scale.x, 1);
}

TEST_F(BallGameTest, SpeedCapsAfterFifteenLaunches) {
    game->StartGame();
    for (int i = 0; i < 14; ++i) game->BallTose();
    // A launch adds 0.3 to a starting speed of 5, so 14 launches give 9.2 and the 15th reaches the
    // cap of 9.5.
    EXPECT_NEAR(game->ballSpeed, 5 + 14 * 0.3, 1e-4);
    game->BallTose();
    EXPECT_FLOAT_EQ(game->ballSpeed, 9.5f);
}

TEST_F(BallGameTest, TheFloorEndsTheGameOrHoldsTheBallInTheFirstLesson) {
    game->StartGame();
    Frames(61);
    Frames(600);  // nobody taps: the ball falls to the floor
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(Ball().node()->ActiveSelf());
    EXPECT_EQ(BallGame::score, 0);

    // First lesson: ball1 bought, sec1 not, nothing affordable.
    memory_prefs.SetString("UpgradeManager.data", "ball1=1");
    // The stored string has just changed, so the manager is unloaded before the next game uses the
    // upgrades.
    UpgradeManager::Unload();
    GoldManager::GetInstance().SetGold(0);
    game->StartGame();
    Frames(61 + 600);
    // Still 1 from the first game: in the lesson the ball waits at the floor and no second finish
    // is raised.
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(Ball().pause_);
    game->OnClickBall();  // a tap relaunches it and counts
    EXPECT_FALSE(Ball().pause_);
    EXPECT_EQ(BallGame::score, 1);
}

TEST(BallObject, BouncesOffWallsCeilingAndFloor) {
    World::Get().Reset();
    Node* n = World::Get().SceneRoot().CreateChild("ball");
    auto* ball = n->AddComponent<BallObject>();
    // The same area as the fixture's rect node, given by its left and bottom edges: 20 - 1240 / 2
    // = -600 and 230 - 660 / 2 = -100. The right edge is therefore at 640 and the top at 560.
    ball->InitRect(-600, -100, 1240, 660);
    std::vector<std::string> bounds;
    ball->OnBallBound.Add([&](const std::string& b) { bounds.push_back(b); });
    n->position = {540, 300};
    ball->dx = 10;
    ball->dy = 0;
    ball->Update(1.0f / 45);
    EXPECT_LT(ball->dx, 0);
    EXPECT_EQ(bounds, std::vector<std::string>{"bound_right"});
    n->position = {0, 0};
    // Sideways speed is cleared so that only the floor can report in this step.
    ball->dx = 0;
    ball->dy = -5;
    ball->Update(1.0f / 45);
    EXPECT_GT(ball->dy, 0);
    EXPECT_EQ(bounds.back(), "bound_bottom");
    n->position = {0, 500};
    ball->dy = 5;
    ball->Update(1.0f / 45);
    EXPECT_LT(ball->dy, 0);  // the ceiling reflects without a report
    EXPECT_EQ(bounds.size(), 2u);
    World::Get().Reset();
}

}  // namespace
}  // namespace wobble
