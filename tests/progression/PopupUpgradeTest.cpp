/*
 * Tests the upgrade shop popup, its rows and the gold gauge. The popup tests store levels in the
 * in-memory prefs, create the popup and then follow rows, buttons and scroll offset through taps
 * and closings. Progress, the number of upgrades bought, decides what a row shows, and rows follow
 * the order of UpgradeDefine::AR_TYPE. The gauge is tested twice: its arithmetic through
 * ViewUpgrade::Compute alone, and its nodes in a small hand-built tree. Static hooks and links
 * that a test replaces are put back or cleared when it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "economy/EconomyLinks.h"
#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/Assets.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/EngineComponents.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "progression/PopupUpgrade.h"
#include "progression/ProgressionComponents.h"
#include "progression/UpgradeScreen.h"
#include "progression/ViewUpgrade.h"
#include "progression/ViewUpgradeSlot.h"
#include "services/LocalizingManager.h"
#include "shell/BackManager.h"
#include "shell/PopupManager.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

class PopupUpgradeTest : public test::ScreenFixture {
protected:
    // The hooks that open other popups are static, so their values are kept before they are
    // replaced and TearDown puts them back. The replacements return null, which the shop has to
    // take as no popup to wait for. Stage 4 is past the first run; the first-run test stores 1
    // over it.
    void SetUp() override {
        ScreenFixture::SetUp();
        RegisterProgressionComponents();
        RegisterUpgradeScreen();
        // The help and level-20 popups are another screen's; here they are simply absent.
        saved_help_ = PopupUpgrade::open_help;
        saved_advert_ = PopupUpgrade::open_shop_lv20;
        PopupUpgrade::open_help = [](int) -> PopupBase* { return nullptr; };
        PopupUpgrade::open_shop_lv20 = []() -> PopupBase* { return nullptr; };
        memory_prefs.SetInt("isClear", 4);
    }
    void TearDown() override {
        PopupUpgrade::open_help = saved_help_;
        PopupUpgrade::open_shop_lv20 = saved_advert_;
        ScreenFixture::TearDown();
    }
    // The first `progress` upgrades at level 1, optionally one type at a given level and steps.
    void StoreLevels(int progress, int type = -1, int level = 0, int steps = 0) {
        // A type given explicitly is skipped in the loop and added at the end, so it appears once
        // whether or not it lies within the first upgrades. With progress 3 and sec1 at 19 the
        // string holds level 1 for the first and third types, then sec1=19. Steps belong to that
        // type, so they may be given only together with one.
        std::string data;
        const auto& order = UpgradeDefine::AR_TYPE();
        for (int i = 0; i < progress; ++i)
            if (order[i] != type) data += UpgradeManager::TypeToString(order[i]) + "=1;";
        if (type >= 0) data += UpgradeManager::TypeToString(type) + "=" + std::to_string(level);
        memory_prefs.SetString("UpgradeManager.data", data);
        memory_prefs.SetString("UpgradeManager.data_lv20",
                               steps ? UpgradeManager::TypeToString(type) + "=" + std::to_string(steps) : "");
        // Comes after both writes, so that the next query reads the new strings.
        UpgradeManager::Unload();
    }
    static Node* Part(ViewUpgradeSlot& s, const std::string& path) { return s.node()->Find(path); }
    // Looks at the whole chain of parents: a node that is itself active counts as hidden under an
    // inactive parent, and so does a path that is not found.
    static bool Shown(ViewUpgradeSlot& s, const std::string& path) {
        Node* n = Part(s, path);
        return n && n->ActiveInHierarchy();
    }
    int Count(const std::string& event) const {
        return static_cast<int>(std::count(analytics.events.begin(), analytics.events.end(), event));
    }
    std::function<PopupBase*(int)> saved_help_;
    std::function<PopupBase*()> saved_advert_;
};

TEST_F(PopupUpgradeTest, RowsAreRevealedByProgressWithTheNextGreyedAndTheCurrentNew) {
    // Progress 0 reveals rows 0 and 1, which fit without scrolling. Progress 5 reveals rows 0 to
    // 6: five bought, row 5 new and row 6 the greyed preview, and that list scrolls.
    const struct {
        int progress;
        bool scrolls;
    } cases[] = {{0, false}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        StoreLevels(c.progress);
        GoldManager::GetInstance().SetGold(1e30);
        PopupUpgrade* pop = PopupUpgrade::Create();
        ASSERT_NE(pop, nullptr);
        ASSERT_EQ(pop->Slots().size(), UpgradeDefine::kCount);
        for (int k = 0; k < UpgradeDefine::kCount; ++k) {
            SCOPED_TRACE(k);
            ViewUpgradeSlot& s = *pop->Slots()[k];
            EXPECT_EQ(s.Type(), UpgradeDefine::AR_TYPE()[k]);
            EXPECT_EQ(s.node()->ActiveInHierarchy(), k <= c.progress + 1);
            if (k > c.progress + 1) continue;
            const bool preview = k == c.progress + 1;
            EXPECT_EQ(s.IsBtnEnabled(), !preview);
            EXPECT_EQ(Part(s, "slotShop2/btn_upgrade2")->GetComponent<Button>()->interactable, !preview);
            EXPECT_EQ(Shown(s, "tf_level"), !preview);
            EXPECT_EQ(Shown(s, "slotShop2/mc_new"), k == c.progress);
            EXPECT_EQ(Shown(s, "slotShop2/img_lock"), preview);
            // Everything is affordable here, so only the preview's button is greyed.
            EXPECT_EQ(Part(s, "slotShop2/btn_upgrade2/btn_upgrade2_img_")->GetComponent<Image>()->color,
                      preview ? ViewUpgradeSlot::kBuyGreyed.face : ViewUpgradeSlot::kBuyAble.face);
        }
        auto* sv = pop->node()->Find("pop_shop/viewport")->GetComponent<ScrollView>();
        EXPECT_EQ(sv->vertical, c.scrolls);
        EXPECT_EQ(sv->clip, c.scrolls);
        // A short list shows the places of the upgrades to come below it; a scrolling one fills the panel.
        EXPECT_EQ(pop->node()->Find("pop_shop/viewport/content/more_hint")->ActiveSelf(), !c.scrolls);
        // Closed, and given a frame, before the next case creates its own popup.
        pop->Close();
        Frames(1);
    }
}

TEST_F(PopupUpgradeTest, FirstRunHidesCloseAndShowsTheHandOnTheFirstRow) {
    // Stage 1 is the first run, where the popup stays locked until ball1 is bought: no close
    // button, no back button, and the hand on the first row.
    memory_prefs.SetInt("isClear", 1);
    StoreLevels(0);
    PopupUpgrade* pop = PopupUpgrade::Create();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(pop->LockClose());
    EXPECT_FALSE(pop->useBackButton);
    EXPECT_FALSE(pop->node()->Find("pop_shop/btn_close")->ActiveSelf());
    EXPECT_EQ(Count("game-shop-key-fx"), 1);
    EXPECT_TRUE(Shown(*pop->Slots()[0], "slotShop2/mc_tutori_ball"));
    EXPECT_FALSE(Shown(*pop->Slots()[1], "slotShop2/mc_tutori_ball"));
    // Buying ball1 with no help popup to show unlocks closing at once.
    GoldManager::GetInstance().SetGold(UpgradeManager::GetPay(UpgradeManager::kBall1, 0));
    // The balance is exactly the price from level 0, so this one tap buys the upgrade.
    pop->Slots()[0]->OnClickUpgrade();
    EXPECT_FALSE(pop->LockClose());
    EXPECT_TRUE(pop->useBackButton);
    EXPECT_TRUE(pop->node()->Find("pop_shop/btn_close")->ActiveSelf());
    EXPECT_FALSE(Shown(*pop->Slots()[0], "slotShop2/mc_tutori_ball"));
}

TEST_F(PopupUpgradeTest, BuyingTakesExactlyThePriceOneLevelPerTap) {
    const int type = UpgradeDefine::AR_TYPE()[3];  // ball2: past the first-run tips
    StoreLevels(3, type, 2);
    // The price is looked up by the level already reached, so this is the cost of going from 2 to
    // 3.
    const double price = UpgradeManager::GetPay(type, 2);
    const struct {
        double gold;
        bool bought;
    } cases[] = {{price - 1, false}, {price, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gold);
        // The buying case raises the level, so each case starts from a fresh save.
        StoreLevels(3, type, 2);
        GoldManager::GetInstance().SetGold(c.gold);
        analytics.events.clear();
        PopupUpgrade* pop = PopupUpgrade::Create();
        ASSERT_NE(pop, nullptr);
        ViewUpgradeSlot& s = *pop->Slots()[3];
        // Held across the tap: the colour is read from the same Image after the purchase, which
        // shows that the row repaints in place.
        const Image* face = Part(s, "slotShop2/btn_upgrade2/btn_upgrade2_img_")->GetComponent<Image>();
        EXPECT_EQ(face->color, c.bought ? ViewUpgradeSlot::kBuyAble.face : ViewUpgradeSlot::kBuyGreyed.face);
        Part(s, "slotShop2/btn_upgrade2")->GetComponent<Button>()->onClick.Invoke();
        EXPECT_EQ(UpgradeManager::GetLevel(type), c.bought ? 3 : 2);
        // Paying the exact price leaves zero; a refused tap leaves the balance as it was, even
        // when just one coin is short.
        EXPECT_DOUBLE_EQ(GoldManager::GetInstance().Gold(), c.bought ? 0 : c.gold);
        EXPECT_EQ(Count("shop-ball2"), c.bought ? 1 : 0);
        // The row follows the purchase: now unaffordable at the next price.
        if (c.bought) {
            EXPECT_EQ(Part(s, "tf_level")->GetComponent<Text>()->text, "Lv.3");
            EXPECT_EQ(face->color, ViewUpgradeSlot::kBuyGreyed.face);
        }
        pop->Close();
        Frames(1);
    }
}

TEST_F(PopupUpgradeTest, PreviewRowIgnoresTaps) {
    StoreLevels(2);
    GoldManager::GetInstance().SetGold(1e30);
    PopupUpgrade* pop = PopupUpgrade::Create();
    ASSERT_NE(pop, nullptr);
    // Row 3 is the preview at progress 2 and gold is ample, so being a preview is the one reason
    // to refuse. The direct call goes round the button's interactable flag, so the handler has to
    // refuse by itself.
    pop->Slots()[3]->OnClickUpgrade();
    EXPECT_EQ(UpgradeManager::GetLevel(UpgradeDefine::AR_TYPE()[3]), 0);
}

TEST_F(PopupUpgradeTest, LevelTwentyButtonAppearsWhenAStepIsDue) {
    // A step is due while level / 20, rounded down, exceeds the steps taken: 19 gives 0 against 0,
    // 40 gives 2 against 1. The bar shows the part done of the current 20 levels: 19 / 20 = 0.95,
    // and 45 leaves 5 / 20 = 0.25.
    const struct {
        int level, steps;
        bool shown;
        float fill;
    } cases[] = {{19, 0, false, 0.95f},
                 {20, 0, true, 0.0f},
                 {40, 1, true, 0.0f},
                 {40, 2, false, 0.0f},
                 {45, 2, false, 0.25f}};
    for (const auto& c : cases) {
        // Level 40 occurs twice, so the trace needs the steps as well.
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.steps));
        StoreLevels(3, UpgradeManager::kSec1, c.level, c.steps);
        PopupUpgrade* pop = PopupUpgrade::Create();
        ASSERT_NE(pop, nullptr);
        ViewUpgradeSlot& s = *pop->Slots()[1];
        EXPECT_EQ(Shown(s, "slotShop2/btn_lv20"), c.shown);
        // The level-20 button takes the place of this image, so one of the two is shown at a time.
        EXPECT_EQ(Shown(s, "slotShop2/slotShop_img"), !c.shown);
        EXPECT_FLOAT_EQ(
            Part(s, "slotShop2/slotBarUpgrade/slotBarUpgrade_mc")->GetComponent<Image>()->fill_amount,
            c.fill);
        if (c.shown) {
            // One tap takes one step, after which nothing is due: at level 40 the count becomes 2
            // against 2 and the button goes.
            Part(s, "slotShop2/btn_lv20")->GetComponent<Button>()->onClick.Invoke();
            EXPECT_EQ(UpgradeManager::GetLv20(UpgradeManager::kSec1), c.steps + 1);
            EXPECT_FALSE(Shown(s, "slotShop2/btn_lv20"));
        }
        pop->Close();
        Frames(1);
    }
}

TEST_F(PopupUpgradeTest, ScrollOffsetIsKeptAcrossOpeningsAndResetByTheEscape) {
    StoreLevels(20);
    PopupUpgrade* pop = PopupUpgrade::Create();
    ASSERT_NE(pop, nullptr);
    EXPECT_FLOAT_EQ(pop->ScrollY(), 0);
    pop->SetScrollY(346);
    pop->Close();
    Frames(1);
    // Closing stores the offset, and the next popup takes it over when it is created.
    EXPECT_FLOAT_EQ(GameData::SaveScrollY(), 346);
    pop = PopupUpgrade::Create();
    EXPECT_FLOAT_EQ(pop->ScrollY(), 346);
    GameData::SetSaveScrollY(0);
    // Carries the stored offset into the popup that is already open, without creating it again.
    PopupUpgrade::ApplySaveScrollY();
    EXPECT_FLOAT_EQ(pop->ScrollY(), 0);
}

TEST(ViewUpgradeGauge, SegmentCountForGoldAgainstPrice) {
    // Each weight is the share of the price that one segment covers. With gold at the first share
    // plus half the second, one segment is full and the bar for the next stands at 0.5.
    const auto& w = ViewUpgrade::Weights();
    // At the price the gauge is full with ten segments, and five times the price gives the same,
    // so surplus gold adds nothing.
    const struct {
        double gold;
        int segments;
        float bar;
    } cases[] = {
        {0, 0, 0},          {1000.0 * (w[0] + w[1] * 0.5), 1, 0.5f},
        {999.999, 9, 1.0f},  // a ratio past the float sum of the weights
        {1000, 10, 1},      {5000, 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gold);
        const ViewUpgrade::Gauge g = ViewUpgrade::Compute(c.gold, 1000);
        EXPECT_EQ(g.segments, c.segments);
        EXPECT_NEAR(g.bar_scale, c.bar, 1e-3);
    }
    // Every ratio below 1 yields a count and a bar within 0..1.
    for (float r = 0.99990f; r < 1.0f; r = std::nextafter(r, 1.0f)) {
        // The loop visits the roughly 1,700 floats from 0.9999 up to 1 one by one, so a rounding
        // gap near the sum of the weights cannot hide between samples. With a price of 1 the gold
        // is itself the ratio.
        const ViewUpgrade::Gauge g = ViewUpgrade::Compute(r, 1.0);
        EXPECT_EQ(g.segments, 9) << r;
        EXPECT_GE(g.bar_scale, 0.99f);
        EXPECT_LE(g.bar_scale, 1.0f);
    }
}

// A HUD whose setters do nothing, so that the gauge test can call DisplayGold without a gold
// display in the scene.
struct SilentGoldHud : GoldHud {
    void SetGoldVisible(bool) override {}
    void SetLongGold(const std::string&) override {}
    void SetShortGold(const std::string&) override {}
    void SetGoldFraction(const std::string&) override {}
};

TEST_F(PopupUpgradeTest, GaugeShowsSegmentsOfTheDisplayedGold) {
    SilentGoldHud hud;
    Links().gold_hud = &hud;
    // Declared after the HUD and so destroyed before it, which clears the global pointer while the
    // HUD still exists, also when an ASSERT leaves the test early.
    struct Unlink {
        ~Unlink() { Links().gold_hud = nullptr; }
    } unlink;
    StoreLevels(1);  // ball1 bought: the gauge runs towards ball1's next level
    // A text, a bar with its inner part, and an empty segment parent that the loop below fills.
    // The loop reaches that parent by position, so gaugeUpgrade has to stay third, at index 2.
    nlohmann::json tree = {{"name", "gauge"},
                           {"children",
                            {{{"name", "tf"}, {"components", {{{"type", "Text"}}}}},
                             {{"name", "barUpgrade"}, {"children", {{{"name", "barUpgrade_mc"}}}}},
                             {{"name", "gaugeUpgrade"}, {"children", nlohmann::json::array()}}}}};
    for (int k = 0; k < ViewUpgrade::kSegments; ++k)
        tree["children"][2]["children"].push_back(
            {{"name",
              k == 0 ? std::string("mc_gaugeUpgrade") : "mc_gaugeUpgrade (" + std::to_string(k) + ")"}});
    // The tree is owned here until AddChild moves it under the scene root; after that, gauge is a
    // plain pointer into the scene. The component is added last, when its child nodes exist.
    std::unique_ptr<Node> built = Templates::Build(tree, "gauge", nullptr);
    ASSERT_NE(built, nullptr);
    Node* gauge = World::Get().SceneRoot().AddChild(std::move(built));
    auto* view = gauge->AddComponent<ViewUpgrade>();
    const double price = UpgradeManager::GetPay(ViewUpgrade::GetCurrentStep(), 1);
    // 0.99999999 rounds to 1.0 as a float, so the middle row checks that gold just below the price
    // stays at nine segments and is not rounded up to a full gauge.
    const struct {
        double gold;
        const char* text;
        int shown;
    } cases[] = {{0, "0/10", 0}, {price * 0.99999999, "9/10", 9}, {price, "10/10", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GoldManager::GetInstance().DisplayGold(c.gold);
        Frames(1);
        EXPECT_EQ(gauge->Find("tf")->GetComponent<Text>()->text, c.text);
        // Active nodes are counted here one by one, so the text and the view's own number are both
        // held against what the scene shows.
        int shown = 0;
        for (std::size_t k = 0; k < gauge->Find("gaugeUpgrade")->ChildCount(); ++k)
            shown += gauge->Find("gaugeUpgrade")->Child(k)->ActiveSelf() ? 1 : 0;
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(view->ShownSegments(), c.shown);
    }
}

}  // namespace
}  // namespace wobble
