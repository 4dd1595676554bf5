#include "progression/RewardFx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
    // Effects go back to their pools hidden rather than destroyed.
    static bool Shown(const NodeHandle& h) {
        const Node* n = h.Get();
        return n && n->ActiveInHierarchy();
    }
    std::size_t ShownChildren() const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < layer->ChildCount(); ++i) n += layer->Child(i)->ActiveSelf() ? 1 : 0;
        return n;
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
    const std::size_t before = layer->ChildCount(), shown_before = ShownChildren();

    FxFlyCan::Play(1e9, Vec2{0, -200}, HapticManager::Level::Small, 2);
    // Both icons are placed at once; the second waits hidden for its turn.
    ASSERT_EQ(layer->ChildCount(), before + 2);
    ASSERT_EQ(ShownChildren(), shown_before + 1);
    const NodeHandle first = layer->Child(layer->ChildCount() - 1)->Handle();
    EXPECT_TRUE(Shown(first));
    Frames(7);  // 70 ms
    EXPECT_EQ(ShownChildren(), shown_before + 1);
    Frames(2);  // 90 ms
    ASSERT_EQ(ShownChildren(), shown_before + 2);
    // The later icon goes in below the first one.
    EXPECT_GT(first.Get()->SiblingIndex(), layer->Child(before)->SiblingIndex());
    const NodeHandle second = layer->Child(before)->Handle();
    Frames(50);  // 590 ms: nobody has arrived
    EXPECT_EQ(ShownChildren(), shown_before + 2);

    // Fine steps: the last position seen before it goes is just short of the display's centre.
    Vec2 last_seen;
    for (int i = 0; i < 1000 && Shown(first); ++i) {
        last_seen = first.Get()->position;
        Frames(1, 0.001);
    }
    EXPECT_FALSE(Shown(first));
    EXPECT_NEAR(last_seen.x, 200, 5.0);
    EXPECT_NEAR(last_seen.y, 500, 5.0);
    Frames(20);
    // Gone from view and back in their pool, for the next burst.
    EXPECT_FALSE(Shown(second));
    EXPECT_TRUE(second.Alive());
    EXPECT_EQ(ShownChildren(), shown_before);
    FxFlyCan::Play(1e9, Vec2{0, -200}, HapticManager::Level::Small, 2);
    EXPECT_EQ(layer->ChildCount(), before + 2);
    EXPECT_TRUE(Shown(first) || Shown(second));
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
    ASSERT_TRUE(Shown(gold_h));
    EXPECT_NEAR(gold_h.Get()->position.y, 45, 1.5);
    Frames(60);  // past 1 s: the gold label is gone, the key label (2 s) still rises
    EXPECT_FALSE(Shown(gold_h));
    ASSERT_TRUE(Shown(key_h));
    EXPECT_NEAR(key_h.Get()->position.y, 27.5, 1.5);
    Frames(100);
    EXPECT_FALSE(Shown(key_h));
}

// What one rain showed, run to its end: the nodes its pieces used, and how many pieces came into view
// (a node given back early may come back as a later piece of the same rain).
struct RainSeen {
    std::vector<NodeHandle> nodes;
    int pieces = 0;
};

RainSeen RainToTheEnd(PopParticle* rain, const std::function<void()>& frame) {
    RainSeen seen;
    std::vector<NodeHandle> shown, shown_before;
    Node* r = rain->node();
    for (int i = 0; i < 60 * 30 && r->ActiveSelf(); ++i) {
        shown.clear();
        for (std::size_t c = 0; c < r->ChildCount(); ++c) {
            Node* piece = r->Child(c);
            if (!piece->ActiveSelf()) continue;
            const NodeHandle h = piece->Handle();
            shown.push_back(h);
            if (std::find(shown_before.begin(), shown_before.end(), h) == shown_before.end()) ++seen.pieces;
            if (std::find(seen.nodes.begin(), seen.nodes.end(), h) == seen.nodes.end())
                seen.nodes.push_back(h);
        }
        std::swap(shown, shown_before);
        EXPECT_LE(rain->count, PopParticle::kTotal);
        frame();
    }
    return seen;
}

TEST_F(RewardFxTest, ConfettiShowsThirtyPiecesThenHidesThemAllBackInThePool) {
    Random::Seed(3);
    const std::size_t built_before = PopParticle::BuiltPieces();
    PopParticle* rain = PopParticle::Create();
    ASSERT_NE(rain, nullptr);
    Node* rain_node = rain->node();
    EXPECT_EQ(layer->Child(layer->ChildCount() - 1), rain_node);

    const auto frame = [this] { Frames(1, 1.0 / 60); };
    const RainSeen first = RainToTheEnd(rain, frame);
    EXPECT_FALSE(rain_node->ActiveSelf());
    EXPECT_EQ(first.pieces, PopParticle::kTotal);
    // Nothing is left on view, and every piece waits in the pool rather than leaking.
    for (const auto& h : first.nodes) {
        ASSERT_TRUE(h.Alive());
        EXPECT_FALSE(h.Get()->ActiveInHierarchy());
    }
    const std::size_t built = PopParticle::BuiltPieces() - built_before;
    EXPECT_LE(built, static_cast<std::size_t>(PopParticle::kTotal));
    EXPECT_EQ(PopParticle::PooledPieces(), built);

    // A second rain reuses the same nodes.
    const std::size_t layer_children = layer->ChildCount();
    PopParticle* again = PopParticle::Create();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->node(), rain_node);
    EXPECT_TRUE(rain_node->ActiveInHierarchy());
    const RainSeen second = RainToTheEnd(again, frame);
    EXPECT_EQ(second.pieces, PopParticle::kTotal);
    // Never more nodes than one rain's pieces, however many rains fall, and all of them back in the pool.
    EXPECT_LE(PopParticle::BuiltPieces() - built_before, static_cast<std::size_t>(PopParticle::kTotal));
    EXPECT_EQ(PopParticle::PooledPieces(), PopParticle::BuiltPieces() - built_before);
    EXPECT_EQ(layer->ChildCount(), layer_children);
}

}  // namespace
}  // namespace wobble
