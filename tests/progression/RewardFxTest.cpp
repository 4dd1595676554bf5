#include "progression/RewardFx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Random.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/tween/Tween.h"
#include "platform/ui/EngineComponents.h"
#include "platform/ui/Text.h"
#include "progression/ViewCurrency.h"
#include "shell/PopupManager.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class RewardFxTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        RegisterEngineComponents();
        World::Get().Reset();
        Tweens::Reset();
        Random::Seed(7);
        layer = &FxLayer();
    }
    void TearDown() override {
        Tweens::Reset();
        PopupManager::Reset();
        World::Get().Reset();
        GameFixture::TearDown();
    }
    // Tweens and timers run on the loop; destruction happens at the end of the world's frame.
    void Frames(int n, double dt_sec = 0.01) {
        for (int i = 0; i < n; ++i) {
            loop.Step(dt_sec);
            World::Get().Update(static_cast<float>(dt_sec));
            World::Get().EndFrame();
        }
    }
    Node* layer = nullptr;
};

TEST_F(RewardFxTest, IconCountGrowsWithTheDecade) {
    const struct {
        double amount;
        int count;
    } cases[] = {{0, 1}, {-3, 1}, {0.5, 1}, {3.7, 3}, {5, 5}, {99, 6}, {100, 7}, {1e12, 17}, {1e15, 17}};
    for (const auto& c : cases) EXPECT_EQ(FxFly::GetCountFromAmount(c.amount), c.count) << c.amount;
}

TEST_F(RewardFxTest, EffectTemplatesBuildWithoutMistakes) {
    for (const char* path : {"Prefabs/UI/fx_gold", "Prefabs/UI/fx_gem", "Prefabs/UI/fx_key",
                             "Prefabs/UI/fx_point", "Prefabs/UI/fx_fly_can", "Prefabs/UI/fx_fly_gem",
                             "Prefabs/UI/fx_fly_key", "Prefabs/UI/fx_fly_sec", "Prefabs/UI/fx_fly_super",
                             "Prefabs/UI/fx_fly_point", "Prefabs/UI/mc_particle", "Prefabs/UI/PopParticle"}) {
        FxTemplate slot;
        ASSERT_TRUE(slot.Load(path)) << path;
        std::vector<std::string> errors;
        EXPECT_NE(Templates::Build(*slot.root, slot.file, &errors), nullptr) << path;
        EXPECT_TRUE(errors.empty()) << path << ": " << (errors.empty() ? "" : errors.front());
    }
}

TEST_F(RewardFxTest, GoldFlyWithoutDisplayOrGameScenePlaysNothing) {
    const std::size_t before = layer->ChildCount();
    FxFlyCan::Play(1000, Vec2{0, 0});
    Frames(120);
    EXPECT_EQ(layer->ChildCount(), before);
}

TEST_F(RewardFxTest, CountOverrideFliesTwoIconsEightyMsApartToTheDisplay) {
    Node* display = World::Get().SceneRoot().CreateChild("gold");
    display->position = {200, 500};
    display->size = {160, 60};
    display->AddComponent<ViewGold>();
    const std::size_t before = layer->ChildCount();

    FxFlyCan::Play(1e9, Vec2{0, -200}, HapticManager::Level::Small, 2);
    ASSERT_EQ(layer->ChildCount(), before + 1);
    const NodeHandle first = layer->Child(layer->ChildCount() - 1)->Handle();
    Frames(7);  // 70 ms
    EXPECT_EQ(layer->ChildCount(), before + 1);
    Frames(2);  // 90 ms
    ASSERT_EQ(layer->ChildCount(), before + 2);
    // The later icon goes in below the first one.
    EXPECT_GT(first.Get()->SiblingIndex(), layer->Child(before)->SiblingIndex());
    const NodeHandle second = layer->Child(before)->Handle();
    Frames(50);  // 590 ms: nobody has arrived
    EXPECT_EQ(layer->ChildCount(), before + 2);

    // Fine steps: the last position seen before it goes is just short of the display's centre.
    Vec2 last_seen;
    for (int i = 0; i < 1000 && first.Get(); ++i) {
        last_seen = first.Get()->position;
        Frames(1, 0.001);
    }
    EXPECT_FALSE(first.Alive());
    EXPECT_NEAR(last_seen.x, 200, 5.0);
    EXPECT_NEAR(last_seen.y, 500, 5.0);
    Frames(20);
    EXPECT_FALSE(second.Alive());
    EXPECT_EQ(layer->ChildCount(), before);
}

TEST_F(RewardFxTest, IconsFlyUnderTheLabelsSoTheAmountStaysReadable) {
    World::Get().SceneRoot().CreateChild("gold")->AddComponent<ViewGold>();
    FXGold* label = FXGold::Create(0, 100);
    ASSERT_NE(label, nullptr);
    FxFlyCan::Play(5, Vec2{0, 0}, HapticManager::Level::Small, 2);
    Frames(9);  // both cans are out
    EXPECT_EQ(layer->Child(layer->ChildCount() - 1), label->node());
    EXPECT_EQ(layer->Child(layer->ChildCount() - 2)->GetComponent<FXGold>(), nullptr);
}

TEST_F(RewardFxTest, FlyTargetPrefersTheTopPopupsActiveDisplay) {
    Node* scene_view = World::Get().SceneRoot().CreateChild("scene_gem");
    scene_view->AddComponent<ViewGem>();
    Node* lower = layer->CreateChild("lower");
    lower->CreateChild("gem")->AddComponent<ViewGem>();
    Node* upper = layer->CreateChild("upper");
    Node* hidden = upper->CreateChild("gem");
    hidden->AddComponent<ViewGem>();
    hidden->SetActive(false);
    EXPECT_EQ(FxFly::FindDisplay<ViewGem>()->node(), lower->Find("gem"));
    lower->SetActive(false);
    EXPECT_EQ(FxFly::FindDisplay<ViewGem>()->node(), scene_view);
}

TEST_F(RewardFxTest, LabelsRiseFiftyThenGo) {
    FXGold* gold = FXGold::Create(10, 20);
    ASSERT_NE(gold, nullptr);
    gold->SetValue(5);
    EXPECT_EQ(gold->node()->Find("tf_gold")->GetComponent<Text>()->text.substr(0, 2), "+5");
    EXPECT_EQ(layer->Child(layer->ChildCount() - 1), gold->node());
    const NodeHandle gold_h = gold->node()->Handle();

    FXKey* key = FXKey::Create(0, 0);
    ASSERT_NE(key, nullptr);
    key->SetValue(12);
    EXPECT_EQ(key->node()->Find("tf_gold")->GetComponent<Text>()->text, "+12");
    const NodeHandle key_h = key->node()->Handle();

    Frames(50);
    ASSERT_TRUE(gold_h.Alive());
    EXPECT_NEAR(gold_h.Get()->position.y, 45, 1.5);
    Frames(60);  // past 1 s: the gold label is gone, the key label (2 s) still rises
    EXPECT_FALSE(gold_h.Alive());
    ASSERT_TRUE(key_h.Alive());
    EXPECT_NEAR(key_h.Get()->position.y, 27.5, 1.5);
    Frames(100);
    EXPECT_FALSE(key_h.Alive());
}

TEST_F(RewardFxTest, ConfettiMakesThirtyParticlesThenRemovesItself) {
    Random::Seed(3);
    PopParticle* rain = PopParticle::Create();
    ASSERT_NE(rain, nullptr);
    const NodeHandle rain_h = rain->node()->Handle();
    EXPECT_EQ(layer->Child(layer->ChildCount() - 1), rain->node());

    std::vector<NodeHandle> handles;
    for (int frame = 0; frame < 60 * 30 && rain_h.Alive(); ++frame) {
        Node* r = rain_h.Get();
        for (std::size_t i = 0; i < r->ChildCount(); ++i) {
            const NodeHandle h = r->Child(i)->Handle();
            if (std::find(handles.begin(), handles.end(), h) == handles.end()) handles.push_back(h);
        }
        EXPECT_LE(r->GetComponent<PopParticle>()->count, PopParticle::kTotal);
        Frames(1, 1.0 / 60);
    }
    EXPECT_FALSE(rain_h.Alive());
    EXPECT_EQ(handles.size(), static_cast<std::size_t>(PopParticle::kTotal));
    for (const auto& h : handles) EXPECT_FALSE(h.Alive());
}

}  // namespace
}  // namespace wobble
