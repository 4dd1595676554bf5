/*
 * Opens the key shop inside a full game scene and checks its rows: texts, button tint, purchases
 * and the escape slot. OpenShop prepares the levels and the key balance; the tests then tap
 * buttons and read the result from the managers, the nodes and the logged events. Rows are
 * addressed by index in the order of the shop's list, 0 being the golden egg and 3 the super ball.
 */
#include "progression/PopupKey.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/SlotShopKey.h"
#include "tests/support/GameSceneFixture.h"

namespace wobble {
namespace {

class PopupKeyTest : public test::GameSceneFixture {
protected:
    // Keys are set after the scene is open and before the popup is created, so the rows are first
    // drawn with this balance. The 30 frames let the opening settle before a test taps.
    PopupKey* OpenShop(const std::string& upgrades, int keys) {
        OpenGame(5, upgrades);
        GoldManager::GetInstance().SetKey(keys);
        PopupKey* shop = PopupKey::Create();
        StepFrames(30);
        return shop;
    }
    // Gives a marker in place of a null access, and no expected text equals it.
    static std::string TextOf(Node& row, const char* path) {
        Node* n = row.Find(path);
        auto* t = n ? n->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    static float ButtonAlpha(Node& row) { return row.Find("btn/btn_upgrade2_img_")->GetComponent<Image>()->color.a; }
};

TEST_F(PopupKeyTest, RowsShowLevelValueGainAndPriceAndTheGoldenEggStopsAtMax) {
    // 20 keys are exactly the egg's price, so buying it leaves none.
    PopupKey* shop = OpenShop("ball1=1;super_ball=20", 20);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->Rows().size(), 5u);
    Node& agg = *shop->Rows()[0]->node();
    EXPECT_EQ(TextOf(agg, "tf_level"), "Lv.0");  // "upgrade_level" in English
    EXPECT_EQ(TextOf(agg, "tf_value"), "60%");
    EXPECT_EQ(TextOf(agg, "btn/tf_value_up"), "+40%");
    EXPECT_EQ(TextOf(agg, "btn/tf_pay"), "20");
    Node& ball = *shop->Rows()[3]->node();
    EXPECT_EQ(TextOf(ball, "tf_level"), "Lv.20");
    EXPECT_EQ(TextOf(ball, "tf_value"), "100%");
    // 1.075^20 is about 4.25, which rounds up to 5.
    EXPECT_EQ(TextOf(ball, "btn/tf_pay"), "5");  // ceil(1.075^20)

    Tap(agg, "btn");
    EXPECT_EQ(GoldManager::GetInstance().Key(), 0);
    EXPECT_EQ(TextOf(agg, "tf_level"), "Lv.1");
    EXPECT_EQ(TextOf(agg, "tf_value"), "100%");
    EXPECT_EQ(TextOf(agg, "btn/tf_value_up"), "MAX");
    EXPECT_EQ(TextOf(agg, "btn/tf_pay"), "");
    // Plenty of keys, so that the refused tap is due to the maximum and not to the balance.
    GoldManager::GetInstance().SetKey(100);
    Tap(agg, "btn");
    EXPECT_EQ(GoldManager::GetInstance().Key(), 100);  // nothing to buy at the maximum
    EXPECT_EQ(UpgradeManager::GetLevel(UpgradeManager::kSuperAgg), 1);
}

TEST_F(PopupKeyTest, WithNoKeysEveryRowIsDimmedAndATapOnlyShowsTheNotEnoughFeedback) {
    // The egg is already at its maximum of 1, so row 0 is grey but opaque, while the rows after
    // it, short of keys, are dimmed through alpha.
    PopupKey* shop = OpenShop("ball1=1;super_agg=1", 0);
    ASSERT_NE(shop, nullptr);
    for (std::size_t i = 1; i < shop->Rows().size(); ++i)
        EXPECT_FLOAT_EQ(ButtonAlpha(*shop->Rows()[i]->node()), SlotShopKey::kUnableAlpha) << i;
    const Color maxed = shop->Rows()[0]->node()->Find("btn/btn_upgrade2_img_")->GetComponent<Image>()->color;
    EXPECT_FLOAT_EQ(maxed.r, SlotShopKey::kMaxGrey);
    EXPECT_FLOAT_EQ(maxed.a, 1);

    Tap(*shop->Rows()[1]->node(), "btn");
    EXPECT_EQ(UpgradeManager::GetLevel(UpgradeManager::kSuperFactory), 0);
    EXPECT_NE(shop->node()->Find("fx_not_enough_keys"), nullptr);
    StepFrames(60);
    EXPECT_EQ(shop->node()->Find("fx_not_enough_keys"), nullptr);  // gone after its half second
}

TEST_F(PopupKeyTest, TheEscapeBelowProgressTwentyShowsTheLockAndOpensNothing) {
    PopupKey* shop = OpenShop("ball1=1", 0);
    ASSERT_NE(shop, nullptr);
    // At progress 1 the slot still advertises the progress-20 payout.
    EXPECT_NE(TextOf(*shop->node(), "pop_key/mc_rect/mc_list/escape/tf_txt").find("250"), std::string::npos);
    Tap(*shop->node(), "pop_key/mc_rect/mc_list/escape/btn");
    StepFrames(30);
    // The lock popup is told from the escape popup by the event each one logs.
    const auto& events = analytics.events;
    EXPECT_NE(std::find(events.begin(), events.end(), "PopLock"), events.end());
    EXPECT_EQ(std::find(events.begin(), events.end(), "game-popEscape"), events.end());
}

}  // namespace
}  // namespace wobble
