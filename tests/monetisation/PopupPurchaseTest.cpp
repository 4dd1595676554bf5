// The shop on a booted game screen: boosts paid in gems, the day's reward claims, the one-time link
// gifts and the bonus section it shares with the options popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "monetisation/AdRewardManager.h"
#include "monetisation/BoostSlot.h"
#include "monetisation/GemSlot.h"
#include "monetisation/InAppUtil.h"
#include "monetisation/PopupPurchase.h"
#include "monetisation/ShopBonus.h"
#include "monetisation/ShopBoost.h"
#include "monetisation/ShopEvent.h"
#include "monetisation/ShopGem.h"
#include "platform/TextNumbers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/PopupOption.h"
#include "shell/PopupManager.h"
#include "scene/BtnEnable.h"
#include "tests/support/FakeBrowser.h"
#include "tests/support/FakeStore.h"
#include "tests/support/GameSceneFixture.h"

namespace wobble {
namespace {

class PopupPurchaseTest : public test::GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        browser = &browser_;
        // Installs again after the base SetUp so that the browser set just above is in use before
        // the game screen opens.
        Install();
        PrepareAnalytics();
        OpenGame(4, "ball1=1;sec1=3");
    }
    PopupPurchase* OpenShop() {
        PopupPurchase* shop = PopupPurchase::Create();
        EXPECT_NE(shop, nullptr);
        // A frame is 0.05 s unless a step is given, so this leaves the popup 0.3 s to come up.
        Frames(6);
        return shop;
    }
    Node* List(PopupPurchase* shop) { return shop->node()->Find(PopupPurchase::kListPath); }
    std::string Pay(Node* list, const std::string& slot) {
        auto* t = list->FindComponent<Text>(slot + "/btn/group/tf_pay");
        return t ? t->text : "<none>";
    }
    bool Logged(const std::string& event) const {
        return std::count(analytics.events.begin(), analytics.events.end(), event) > 0;
    }
    // Gives -1 when the value is missing or cannot be read, which no case here expects as a
    // balance.
    double StoredGold() { return ParseDouble(prefs->GetString("GoldManager.gold")).value_or(-1); }

    // The fixture's loop belongs to a base class and so exists before this member is built with
    // it.
    test::FakeBrowser browser_{loop};
};

TEST_F(PopupPurchaseTest, BoostsTakeTheirGemsOrChangeNothingAndGoldStaysFinite) {
    const double income = UpgradeManager::GetTotalValue(2);
    // With no income the can_blast row would add nothing, and its gold check would pass without
    // proving anything.
    ASSERT_GT(income, 0);
    struct Case {
        const char* product;
        int gems;
        double gold;
        bool bought;
        int gems_after;
        double gold_after;
    };
    // The rows sit on both sides of each price: can_blast takes 200 gems and double_cans 100, so
    // 150 buys only the second and leaves 50, and 99 buys nothing. Doubling 0.75 of DBL_MAX would
    // overflow to infinity, so the result stops at DBL_MAX.
    const Case cases[] = {
        {"can_blast", 150, 1000, false, 150, 1000},
        {"can_blast", 200, 1000, true, 0, 1000 + income * ShopBoost::kCanBlastSeconds},
        {"double_cans", 150, 1000, true, 50, 2000},
        {"double_cans", 99, 1000, false, 99, 1000},
        {"double_cans", 100, 0, true, 0, 0},  // nothing to double, the gems still go
        {"double_cans", 100, DBL_MAX * 0.75, true, 0, DBL_MAX},
        {"no_such_boost", 500, 10, false, 500, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " with " + std::to_string(c.gems) + " gems");
        GoldManager& wallet = GoldManager::GetInstance();
        wallet.SetGem(c.gems);
        wallet.SetGold(c.gold);
        Frames(1);
        int refused = 0;
        // Connected anew for each case, so the count starts at zero and the connection ends with
        // the pass.
        ScopedConnection on = ShopEvent::OnNotEnoughGem.Add([&] { ++refused; });
        EXPECT_EQ(ShopBoost::Purchase(c.product), c.bought);
        EXPECT_EQ(wallet.Gem(), c.gems_after);
        // The stored value is checked beside the one in memory, and the default of -1 exposes a
        // key that was never written.
        EXPECT_EQ(prefs->GetInt("GoldManager.gem", -1), c.gems_after);
        EXPECT_DOUBLE_EQ(wallet.Gold(), c.gold_after);
        EXPECT_DOUBLE_EQ(StoredGold(), c.gold_after);
        EXPECT_TRUE(std::isfinite(StoredGold()));
        // Only a price that is not covered is told as missing gems.
        const bool short_of_gems = std::string(c.product) != "no_such_boost" && !c.bought;
        EXPECT_EQ(refused, short_of_gems ? 1 : 0);
        EXPECT_EQ(Logged(std::string("shop-purchase_") + c.product), c.bought);
        // Products repeat between rows, so an event left from an earlier purchase would make a
        // refused one look logged.
        analytics.events.clear();
    }
}

TEST_F(PopupPurchaseTest, DoubleEarningsAddsTodaysIncomeToTheRateForGood) {
    GoldManager::GetInstance().SetGem(100);
    const double before = UpgradeManager::GetTotalValue(2);
    ASSERT_TRUE(ShopBoost::Purchase("double_earnings"));
    EXPECT_DOUBLE_EQ(UpgradeManager::GetTotalValue(2), 2 * before);
    // The gain is stored as an amount, the income at the moment of buying, and not as a factor of
    // two. Income gained later is therefore not doubled by it.
    EXPECT_DOUBLE_EQ(ParseDouble(prefs->GetString("UpgradeManager.sec_rate")).value_or(-1), before);
    EXPECT_EQ(prefs->GetInt("GoldManager.gem", -1), 0);
}

TEST_F(PopupPurchaseTest, ARefusedBoostShakesTheGemDisplayBackToRestAndShowsTheMessage) {
    GoldManager::GetInstance().SetGem(150);
    PopupPurchase* shop = OpenShop();
    Node* gem = shop->node()->Find("pop_purchase/viewGem");
    const float rest = gem->position.x;
    Tap(*List(shop), "shop_boost/slot0/btn");
    EXPECT_NE(shop->node()->Find("fx_not_enough_gem"), nullptr);
    // Small steps of 1/60 s catch the display in mid-shake; a normal 0.05 s frame could step over
    // much of the movement.
    Frames(2, 1.0 / 60);
    EXPECT_NE(gem->position.x, rest);
    Frames(40, 1.0 / 60);
    // Compared exactly, because a shake that ended slightly off would let the display drift a
    // little further with each refusal.
    EXPECT_EQ(gem->position.x, rest);
    EXPECT_EQ(GoldManager::GetInstance().Gem(), 150);
}

TEST_F(PopupPurchaseTest, TheDaysClaimsPayOnceEachAndTheRowsShowWhatIsLeft) {
    PopupPurchase* shop = OpenShop();
    Node* list = List(shop);
    // One row of the shop with the way to read the balance it pays into. The lambdas below capture
    // nothing, so they convert to plain function pointers.
    struct Kind {
        const char* slot;
        const RewardedSlotKind& kind;
        double (*balance)();
    };
    const Kind kinds[] = {
        {"shop_gem/slot_ad", GemSlotAd::GemKind(), [] { return double(GoldManager::GetInstance().Gem()); }},
        {"shop_boost/slot_ad", BoostSlotAd::GoldKind(), [] { return GoldManager::GetInstance().Gold(); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.slot);
        // The first claim of the day needs no ad, so the row reads FREE and hides the ad icon.
        // Once it is used the same row switches to the ad claims, shows the icon and counts down
        // from 3/3.
        EXPECT_EQ(Pay(list, k.slot), "FREE");
        EXPECT_FALSE(list->Find(std::string(k.slot) + "/btn/group/img_ad")->ActiveSelf());
        double before = k.balance();
        Tap(*list, std::string(k.slot) + "/btn");
        EXPECT_GT(k.balance(), before);
        EXPECT_TRUE(Logged(k.kind.free_event));
        EXPECT_EQ(Pay(list, k.slot), "3/3");
        EXPECT_TRUE(list->Find(std::string(k.slot) + "/btn/group/img_ad")->ActiveSelf());
        for (const char* left : {"2/3", "1/3", "0/3"}) {
            before = k.balance();
            // Claims directly instead of tapping, and the label must still follow in the shop that
            // is already open.
            EXPECT_TRUE(RewardedSlot::Claim(k.kind, k.kind.ad_type, k.kind.ad_event, {0, 0}));
            EXPECT_GT(k.balance(), before);
            EXPECT_EQ(Pay(list, k.slot), left);
        }
        // No claim left: nothing is paid, whatever asks.
        before = k.balance();
        EXPECT_FALSE(RewardedSlot::Claim(k.kind, k.kind.ad_type, k.kind.ad_event, {0, 0}));
        // The free claim was used by the tap and the three ad claims by the loop, so both ways in
        // must now refuse.
        EXPECT_FALSE(RewardedSlot::Claim(k.kind, k.kind.free_type, k.kind.free_event, {0, 0}));
        EXPECT_EQ(k.balance(), before);
    }
    // One free and three ad claims, each worth kGems, on a balance that began at zero.
    EXPECT_EQ(GoldManager::GetInstance().Gem(), 4 * GemSlotAd::kGems);
    const auto stored = RewardBag::FromJson(prefs->GetString(AdRewardManager::kTypesKey));
    ASSERT_TRUE(stored);
    // Checks one ad count and one free count, a different kind for each, in the text that a
    // restart would read.
    EXPECT_EQ(stored->gem.remaining, 0);
    EXPECT_EQ(stored->freeGold.remaining, 0);
}

TEST_F(PopupPurchaseTest, ALinkGiftIsPaidTwoSecondsLaterThoughTheShopClosedAndOnlyOnce) {
    // The two calls run opposite ways: SaveEnable with true marks a gift as taken, while IsEnable
    // is true as long as it is not. Taking the reminder first makes the video gift the one on
    // offer.
    GameData::SaveEnable(ShopBonus::kMarkReminder, true);
    PopupPurchase* shop = OpenShop();
    Node* bonus = List(shop)->Find("shop_bonus");
    ASSERT_TRUE(bonus->Find("btn_youtube")->ActiveSelf());
    const int gems = GoldManager::GetInstance().Gem();
    bonus->Find("btn_youtube")->GetComponent<YoutubeButton>()->OnClick();
    EXPECT_TRUE(bonus->Find("btn_like")->ActiveSelf()) << "the next gift is offered at once";
    Frames(10);  // 0.5 s
    // Closed while the payment is still pending, so the delayed payment must not depend on the
    // popup being open. The waits add up to 38 frames, or 1.9 s, just short of the two seconds,
    // and then to 50, or 2.5 s.
    shop->Close();
    Frames(28);  // 1.9 s
    EXPECT_EQ(GoldManager::GetInstance().Gem(), gems);
    // Not marked before it is paid: a kill meanwhile leaves the gift on offer.
    EXPECT_TRUE(GameData::IsEnable(ShopBonus::kMarkVideo));
    Frames(12);  // 2.5 s
    EXPECT_EQ(GoldManager::GetInstance().Gem(), gems + YoutubeButton::kGems);
    EXPECT_FALSE(GameData::IsEnable(ShopBonus::kMarkVideo));
    EXPECT_TRUE(Logged("game-option-youtube"));
    // Again: the page opens, nothing more is paid.
    shop = OpenShop();
    // The section now offers another gift, so the click goes straight to the component and not
    // through a tap.
    List(shop)->Find("shop_bonus/btn_youtube")->GetComponent<YoutubeButton>()->OnClick();
    // Three seconds, well past the delay, so a second payment would have arrived by now.
    Frames(60);
    EXPECT_EQ(GoldManager::GetInstance().Gem(), gems + YoutubeButton::kGems);
    EXPECT_EQ(browser_.urls, (std::vector<std::string>{YoutubeButton::ChannelUrl(), YoutubeButton::ChannelUrl()}));
}

TEST_F(PopupPurchaseTest, TheBonusSectionShowsTheFirstGiftOnOfferInTheShopAndInOptions) {
    struct Case {
        std::set<int> taken;
        const char* shown;
    };
    // The order is reminder, video, social, then the coupon when all three are taken. The last row
    // leaves a gap at the front: the first gift still open wins, however many later ones are
    // taken.
    const Case cases[] = {
        {{}, "btn_reminder"},
        {{ShopBonus::kMarkReminder}, "btn_youtube"},
        {{ShopBonus::kMarkReminder, ShopBonus::kMarkVideo}, "btn_like"},
        {{ShopBonus::kMarkReminder, ShopBonus::kMarkVideo, ShopBonus::kMarkSocial}, "btn_coupon"},
        {{ShopBonus::kMarkVideo, ShopBonus::kMarkSocial}, "btn_reminder"},
    };
    // Joins the names of all active buttons, so two showing at once would fail the comparison as
    // surely as the wrong one.
    auto shown = [](Node& section) {
        std::string names;
        for (const char* b : {"btn_reminder", "btn_youtube", "btn_like", "btn_coupon"})
            if (section.Find(b)->ActiveSelf()) names += b;
        return names;
    };
    for (const Case& c : cases) {
        // All three marks are written in each pass, the open ones too, so nothing carries over
        // from the row before.
        SCOPED_TRACE(c.shown);
        for (int mark : {ShopBonus::kMarkReminder, ShopBonus::kMarkVideo, ShopBonus::kMarkSocial})
            GameData::SaveEnable(mark, c.taken.contains(mark));
        PopupPurchase* shop = OpenShop();
        EXPECT_EQ(shown(*List(shop)->Find("shop_bonus")), c.shown);
        shop->Close();
        PopupOption* options = PopupOption::Create();
        ASSERT_NE(options, nullptr);
        Frames(6);
        EXPECT_EQ(shown(*options->node()->Find("pop_option/shop_bonus")), c.shown);
        options->Close();
        // Lets the closed popup go before the next pass opens a shop on the same screen.
        Frames(6);
    }
    // The coupon entry: the shop's opens the coupon popup itself, the options' its own flow.
    PopupPurchase* shop = OpenShop();
    List(shop)->Find("shop_bonus")->GetComponent<ShopBonus>()->OnClickCoupon();
    // The two entries log different events, so this pair of checks shows which of the flows ran.
    EXPECT_TRUE(Logged("game-coupon(purchase)"));
    EXPECT_FALSE(Logged("game-coupon(option)"));
}

TEST_F(PopupPurchaseTest, APackPurchaseRestsThePackButtonsForTwoSecondsOrUntilTheShopCloses) {
    PopupPurchase* shop = OpenShop();
    auto* gems = List(shop)->FindComponent<ShopGem>("shop_gem");
    ASSERT_NE(gems, nullptr);
    auto* button = List(shop)->FindComponent<Button>("shop_gem/slot1/btn");
    gems->Purchase("");
    EXPECT_TRUE(button->interactable) << "an empty product starts nothing";
    gems->Purchase(InAppUtil::ProductId(".gem500"));
    EXPECT_FALSE(button->interactable);
    // Still resting at 1.5 s; the 12 frames after that bring it to 2.1 s, just past the two
    // seconds.
    Frames(30);  // 1.5 s
    EXPECT_FALSE(button->interactable);
    Frames(12);
    EXPECT_TRUE(button->interactable);
    gems->Purchase(InAppUtil::ProductId(".gem500"));
    shop->Close();
    // Only 0.1 s goes by, so it is the closing and not the timer that gives the button back.
    Frames(2);
    EXPECT_TRUE(button->interactable);
}

// The same shop with a store that sells all six products.
class PopupPurchaseStoreTest : public PopupPurchaseTest {
protected:
    void SetUp() override {
        // Prices and store are set before the base SetUp, which installs the services and opens
        // the game. Using the fallback prices as the store's own lets the labels be compared with
        // the catalogue.
        for (const auto& p : InAppUtil::Catalogue()) fake_.prices[InAppUtil::ProductId(p.suffix)] = p.fallback_price;
        store = &fake_;
        PopupPurchaseTest::SetUp();
    }
    test::FakeStore fake_;
};

TEST_F(PopupPurchaseTest, WithoutAStoreOnlyTheAdGemRowAndNoStarterPackShow) {
    Node* list = List(OpenShop());
    EXPECT_TRUE(list->Find("shop_gem/slot_ad")->ActiveSelf());
    for (int i = 0; i < ShopGem::kPacks; ++i)
        EXPECT_FALSE(list->Find("shop_gem/slot" + std::to_string(i))->ActiveSelf()) << i;
    EXPECT_FALSE(list->Find("shop_special")->ActiveSelf());
    // The heading goes with the section, so no title is left standing over an empty space.
    EXPECT_FALSE(list->Find("label_special")->ActiveSelf());
}

TEST_F(PopupPurchaseStoreTest, ThePacksSellThroughTheStoreAndABoughtStarterPackTurnsItsButtonOff) {
    PopupPurchase* shop = OpenShop();
    Node* list = List(shop);
    for (int i = 0; i < ShopGem::kPacks; ++i) {
        SCOPED_TRACE(i);
        Node* slot = list->Find("shop_gem/slot" + std::to_string(i));
        ASSERT_TRUE(slot->ActiveSelf());
        // Every pack but the smallest also removes the ads.
        EXPECT_EQ(slot->FindComponent<Text>("group/tf_desc")->text.empty(), i == 0);
        // Slot i shows catalogue entry i, so the packs must keep the same order in both.
        EXPECT_EQ(slot->FindComponent<Text>("btn/tf_pay")->text, InAppUtil::Catalogue()[i].fallback_price);
    }
    ASSERT_TRUE(list->Find("shop_special")->ActiveSelf());
    Tap(*list, "shop_gem/slot1/btn");
    EXPECT_EQ(fake_.purchases, std::vector<std::string>{InAppUtil::ProductId(".gem500")});
    // The purchase from slot 1 rests the buttons of all packs, so a quick tap on another one must
    // not start a second order.
    Tap(*list, "shop_gem/slot2/btn");  // resting
    EXPECT_EQ(fake_.purchases.size(), 1u);

    auto* pack = list->FindComponent<BtnEnable>("shop_special/slot0/btn");
    ASSERT_TRUE(pack->IsEnable());
    // The order arrives from the store with no tap on the starter pack, as one left open earlier
    // would. The open shop has to notice it and turn the button off by itself.
    fake_.Deliver(test::FakeStore::Paid(InAppUtil::ProductId(".starterpack1"), "tx-starter"));
    Frames(2);
    EXPECT_FALSE(pack->IsEnable());
    EXPECT_TRUE(list->Find("shop_special/slot0/btn/off")->ActiveSelf());
    EXPECT_EQ(shop->node()->FindComponent<Text>("pop_purchase/viewGem/tf_key")->text,
              std::to_string(GoldManager::GetInstance().Gem()));
    // Entry 5 is the starter pack. Its gems are the whole balance, which also shows that the
    // request for the 500 pack paid nothing: gems come with a delivered order, not with the tap.
    EXPECT_EQ(GoldManager::GetInstance().Gem(), InAppUtil::Catalogue()[5].gems);
}

}  // namespace
}  // namespace wobble
