/*
 * Drives falling gold items frame by frame and checks how they move, when they pay and how they
 * report leaving. The item tests take a visible item from ShownItem, attach counting handlers,
 * then touch it, destroy it or let it fall. Payment is read from two places, the GoldManager
 * balance and the earned total fed by the achievement link. A shower is tested through its
 * container and its end callback, and the countdown text by a plain table without the fixture.
 */
#include "fever/FeverRain.h"

#include <gtest/gtest.h>

#include "economy/EconomyLinks.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "fever/ViewFever.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "tests/fever/FeverTestWorld.h"

namespace wobble {
namespace {

class FeverRainTest : public test::FeverTestWorld {
protected:
    void SetUp() override {
        FeverTestWorld::SetUp();
        layer = World::Get().SceneRoot().CreateChild("layer");
        layer->size = {640, 1136};
        // The origin is the middle of the top edge, so x runs from -320 to 320 and AnchoredY is
        // positive above the top and falls from there.
        layer->pivot = {0.5f, 1.0f};
        Links().achievement_add = [this](AchievementMetric m, double amount) {
            if (m == AchievementMetric::GoldEarned) earned += amount;
        };
    }
    // An item just revealed and placed, stepped in 1/45 s frames: the frame that showed it has moved
    // it by one step.
    FeverRain* ShownItem() {
        FeverRain* item = FeverRain::Create(layer);
        EXPECT_NE(item, nullptr);
        EXPECT_FALSE(item->node()->ActiveSelf());
        // The limit of 40 steps, about 0.89 s, turns an item that never appears into a failed
        // expectation instead of an endless loop.
        for (int i = 0; i < 40 && !item->IsPlaced(); ++i) Frames(1, 1.0 / 45);
        EXPECT_TRUE(item->IsPlaced());
        EXPECT_GT(loop.Time(), FeverRain::kRevealDelay_sec);
        return item;
    }
    // Only feeds the events in; the caller runs InputFrame, so several taps can share one frame.
    void TapAt(Vec2 world, int pointer = 1) {
        Input::Get().PointerDown(pointer, world);
        Input::Get().PointerUp(pointer, world);
    }
    Node* layer = nullptr;
    double earned = 0;
};

TEST_F(FeverRainTest, FallsFasterAndFasterSpinningAndLeavesBelowTheBottom) {
    FeverRain* item = ShownItem();
    int removed = 0;
    item->OnRemoved.Add([&] { ++removed; });
    const float x = item->node()->position.x;
    EXPECT_LE(std::abs(x), 320 - 56);
    // From 80 above the top edge, steps of 1/45 s fall 8.5, then 9, then 9.5.
    EXPECT_NEAR(item->AnchoredY(), FeverRain::kStartAboveTop - 8.5f, 1e-3);
    Frames(1, 1.0 / 45);
    EXPECT_NEAR(item->AnchoredY(), FeverRain::kStartAboveTop - 8.5f - 9, 1e-3);
    Frames(1, 1.0 / 45);
    EXPECT_NEAR(item->AnchoredY(), FeverRain::kStartAboveTop - 8.5f - 9 - 9.5f, 1e-3);
    // Three steps have run, one inside ShownItem and two here, for a total of -16.875.
    EXPECT_NEAR(item->node()->rotation, -3 * 5.625f, 1e-3);
    // Paused, it only spins.
    FeverRain::pause = true;
    const float y = item->AnchoredY();
    Frames(5);
    EXPECT_FLOAT_EQ(item->AnchoredY(), y);
    // The flag belongs to the class, not the item. Left set, the item would keep its height and
    // the loop below would run out with removed still 0.
    FeverRain::pause = false;
    for (int i = 0; i < 100 && !removed; ++i) Frames(1);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(earned, 0);
}

TEST_F(FeverRainTest, AnItemPaysOnlyOnItsFirstRemoval) {
    GoldManager::GetInstance().SetGold(100);
    UpgradeManager::Unload();  // no upgrades: the pay is the floor of 5
    EXPECT_DOUBLE_EQ(FeverRain::PayNow(), FeverRain::kMinPay);
    const struct {
        const char* why;
        std::function<void(FeverRain&)> touch;
    } cases[] = {
        {"two touches in one frame",
         [this](FeverRain& item) {
             const Vec2 at = item.node()->LocalToWorld({0, 0});
             TapAt(at, 1);
             TapAt(at, 2);
             InputFrame();
         }},
        {"the same item touched twice from code",
         [](FeverRain& item) {
             item.OnPointerDown();
             item.OnPointerDown();
         }},
        {"a touch on an item that is already leaving",
         [](FeverRain& item) {
             item.Remove();
             item.OnPointerDown();
         }},
    };
    // Gold is not reset between cases: the balance starts them at 100, 105 and 110, so the pay is
    // checked as a difference.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FeverRain* item = ShownItem();
        int removed = 0, downs = 0;
        item->OnRemoved.Add([&] { ++removed; });
        item->OnDown.Add([&] { ++downs; });
        const double before = GoldManager::GetInstance().Gold();
        // The expected pay and touch count hang on this word in the case's text, so rewording a
        // case can change what it expects.
        const bool leaving = std::string(c.why).find("leaving") != std::string::npos;
        earned = 0;
        c.touch(*item);
        EXPECT_EQ(removed, 1);
        EXPECT_EQ(downs, leaving ? 0 : 1);
        EXPECT_DOUBLE_EQ(GoldManager::GetInstance().Gold() - before, leaving ? 0 : 5);
        EXPECT_DOUBLE_EQ(earned, leaving ? 0 : 5);
        // Runs while removed and downs, which the handlers hold by reference, still exist.
        Frames(1);
    }
}

TEST_F(FeverRainTest, AnItemDestroyedBeforeItWentStillReportsItOnce) {
    FeverRain* item = ShownItem();
    int removed = 0;
    item->OnRemoved.Add([&] { ++removed; });
    // Neither Remove nor a touch comes first, so the one report has to come from the destruction
    // itself.
    item->node()->Destroy();
    Frames(1);
    EXPECT_EQ(removed, 1);
}

TEST_F(FeverRainTest, AShowerPaysItsOwnAmountAndReportsItsEnd) {
    GoldManager::GetInstance().SetGold(0);
    int ended = 0;
    FeverRain::Shower shower;
    shower.items = 3;
    shower.first_delay_sec = 0.1;
    shower.interval_sec = 0.2;
    shower.pay = 1234;
    shower.on_end = [&] { ++ended; };
    NodeHandle box = FeverRain::StartShower(*layer, shower);
    ASSERT_TRUE(box.Alive());
    Frames(30);  // all three made and shown
    std::vector<FeverRain*> items;
    // Passing true takes in hidden items too.
    box.Get()->GetComponentsInChildren(items, true);
    ASSERT_EQ(items.size(), 3u);
    items[0]->OnPointerDown();
    items[1]->OnPointerDown();
    EXPECT_DOUBLE_EQ(GoldManager::GetInstance().Gold(), 2 * 1234.0);
    EXPECT_EQ(ended, 0);
    for (int i = 0; i < 100 && !ended; ++i) Frames(1);  // the third falls out
    EXPECT_EQ(ended, 1);
    Frames(1);
    EXPECT_FALSE(box.Alive());
    // A shower whose container goes first never reports.
    NodeHandle gone = FeverRain::StartShower(*layer, shower);
    gone.Get()->Destroy();
    Frames(40);
    EXPECT_EQ(ended, 1);
}

// The expected texts fit whole seconds rounded down, plus one: 178500 ms gives 178 + 1 = 179 s,
// "02:59", while 179000 ms gives 180 s, "03:00". From 3600 s on only whole hours show, so 3599000
// ms is already "1H".
TEST(ViewFeverTimer, CountdownText) {
    const struct {
        double ms;
        const char* text;
    } cases[] = {{0, ""},           {-5000, ""},       {1, "00:01"},    {59000, "01:00"},
                 {179000, "03:00"}, {178500, "02:59"}, {3599000, "1H"}, {4 * 3600e3, "4H"}};
    for (const auto& c : cases) EXPECT_EQ(ViewFeverTimer::TimeText(c.ms), c.text) << c.ms;
}

}  // namespace
}  // namespace wobble
