#include "progression/ViewEnding.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/scene/World.h"
#include "progression/CyclingRide.h"
#include "scene/AnimationEventHandler.h"
#include "scene/Pet.h"
#include "scene/SceneGame.h"
#include "shell/GameSceneManager.h"
#include "tests/support/GameSceneFixture.h"

namespace wobble {
namespace {

// The game screen on a stage-2 save with can upgrades and no income per second.
class ViewEndingTest : public test::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        memory_prefs.SetString("GoldManager.gold", "100");
        memory_prefs.SetString("tutori_newMark", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1");  // past the premium lesson
        OpenGame(2, "ball1=3;quality1=4");
        analytics.events.clear();
    }
    int Count(const std::string& event) {
        return static_cast<int>(std::count(analytics.events.begin(), analytics.events.end(), event));
    }
};

// However many pay events the clip carries and however often GetValue is asked, one ride pays one can.
TEST_F(ViewEndingTest, ARidePaysOneCanOnce) {
    for (bool premium : {false, true}) {
        SCOPED_TRACE(premium ? "premium" : "normal");
        game->UpdateHungerClean(premium ? 95 : 50, premium ? 95 : 50);
        const double can = UpgradeManager::GetTotalValue(UpgradeManager::kFamilyQuality) * (premium ? 5 : 1);
        const double before = GoldManager::GetInstance().Gold();
        ViewEnding* ride = ViewEnding::Create(Area());
        ASSERT_NE(ride, nullptr);
        int ended = 0;
        ride->Play([&] { ++ended; });
        EXPECT_EQ(GameSceneManager::GetInstance().GetSceneName(), "ending");
        auto* hub = ride->node()->Find("ending/ending")->GetComponent<AnimationEventHandler>();
        ASSERT_NE(hub, nullptr);
        hub->OnEvent.Invoke("UI");
        hub->OnEvent.Invoke("UI");
        EXPECT_EQ(ride->GetValue(), 0);
        Frames(200);  // the clip's own "UI" event comes too
        EXPECT_EQ(ended, 1);
        EXPECT_DOUBLE_EQ(GoldManager::GetInstance().Gold(), before + can);
        EXPECT_EQ(Area()->ChildCount(), 0u);  // gone
    }
    EXPECT_EQ(Count("ending2-retry"), 2);
}

// A ride whose clip never reports its end still ends, a second after the clip's length.
TEST_F(ViewEndingTest, ARideWithoutItsEndEventEndsAfterTheClipsLength) {
    ViewEnding* ride = ViewEnding::Create(Area());
    ASSERT_NE(ride, nullptr);
    int ended = 0;
    ride->Play([&] { ++ended; });
    ride->node()->Find("ending/ending")->GetComponent<AnimationEventHandler>()->SetEnabled(false);
    Frames(110);  // 5.5 s: the 5 s clip is over, its finish went nowhere
    EXPECT_EQ(ended, 0);
    Frames(12 + 5);  // and its fade
    EXPECT_EQ(ended, 1);
}

// The presentation covers the canvas wherever the room has scrolled to.
TEST_F(ViewEndingTest, TheRideCoversTheCanvasWhereverTheRoomScrolled) {
    Node* area = game->node()->Find("scrollview/area");
    area->position = {-380, -100};
    ViewEnding* ride = ViewEnding::Create(Area());
    ASSERT_NE(ride, nullptr);
    ride->Play(nullptr);
    Frames(1);
    const Node& n = *ride->node();
    const Vec2 lo = n.LocalToWorld(n.RectMin()), hi = n.LocalToWorld(n.RectMin() + n.size);
    EXPECT_NEAR(lo.x, -320, 0.5);
    EXPECT_NEAR(lo.y, -568, 0.5);
    EXPECT_NEAR(hi.x, 320, 0.5);
    EXPECT_NEAR(hi.y, 568, 0.5);
}

// The cycling button: the chick drops out, the ride plays under the name "ending", one can is paid, and
// the room comes back as "game" with the chick in its place.
TEST_F(ViewEndingTest, TheCyclingButtonRunsTheRide) {
    const double before = GoldManager::GetInstance().Gold();
    const double can = UpgradeManager::GetTotalValue(UpgradeManager::kFamilyQuality);
    const Vec2 home{game->pet_pos_x, game->pet_pos_y};
    game->OnClickCycling();
    EXPECT_EQ(Count("game-cicle(isPremium=false)"), 1);
    bool saw_ride = false;
    for (int i = 0; i < 400 && game->state_game == GameState::CYCLE; ++i) {
        Frames(1);
        if (Area()->ChildCount() > 0) {
            saw_ride = true;
            EXPECT_EQ(GameSceneManager::GetInstance().GetSceneName(), "ending");
            EXPECT_FALSE(game->isEnableBack);
            EXPECT_FALSE(game->node()->Find("btns_bottom")->ActiveSelf());
        }
    }
    EXPECT_TRUE(saw_ride);
    EXPECT_EQ(game->state_game, GameState::NONE);
    EXPECT_EQ(GameSceneManager::GetInstance().GetSceneName(), "game");
    EXPECT_TRUE(game->isEnableBack);
    EXPECT_TRUE(game->node()->Find("btns_bottom")->ActiveSelf());
    Node* pet = game->node()->Find("scrollview/area/pet");
    EXPECT_TRUE(pet->ActiveSelf());
    EXPECT_FLOAT_EQ(pet->position.y, home.y);
    EXPECT_DOUBLE_EQ(GoldManager::GetInstance().Gold(), before + can);
    EXPECT_EQ(Count("ending2-retry"), 1);
}

}  // namespace
}  // namespace wobble
