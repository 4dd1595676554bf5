// Purchases: each paid order granted exactly once, only on a receipt that holds, all or nothing.
#include "monetisation/IAPManager.h"

#include <gtest/gtest.h>

#include "economy/EconomyLinks.h"
#include "economy/GoldManager.h"
#include "monetisation/AdEntitlement.h"
#include "monetisation/InAppString.h"
#include "monetisation/InAppUtil.h"
#include "monetisation/StarterPackManager.h"
#include "scene/CustomDataManager.h"
#include "tests/support/FailingCommitStore.h"
#include "tests/support/FakeStore.h"
#include "tests/support/GameFixture.h"
#include "tests/support/KilledAtWriteStore.h"

namespace wobble {
namespace {

// These are built before any test runs, so ProductId has to work with no services installed.
const std::string kGem100 = InAppUtil::ProductId(".gem100");
const std::string kGem500 = InAppUtil::ProductId(".gem500");
const std::string kStarter = InAppUtil::ProductId(".starterpack1");

class IAPManagerTest : public test::GameFixture {
protected:
    void SetUp() override {
        // Set before the base SetUp, so that the fake store is among the services installed there.
        store = &fake;
        GameFixture::SetUp();
        PrepareAnalytics();
        // The hook is static and outlives the test, while the lambda holds this; TearDown puts the
        // old one back so that no later test calls into a dead fixture.
        saved_tell_ = IAPManager::tell_player;
        IAPManager::tell_player = [this](const std::string& key) { told.push_back(key); };
    }
    void TearDown() override {
        IAPManager::tell_player = saved_tell_;
        GameFixture::TearDown();
    }
    // Connects with every product priced, as a store that sells them all.
    void Connect() {
        // Prices have to be in place before Init, because a product the store does not price is
        // not for sale.
        for (const auto& p : InAppUtil::Catalogue()) fake.prices[InAppUtil::ProductId(p.suffix)] = "4,99 €";
        IAPManager::Init();
        ASSERT_TRUE(IAPManager::GetInstance().IsReady());
    }
    int Gems() { return GoldManager::GetInstance().Gem(); }
    int Count(const std::string& event) {
        return static_cast<int>(std::count(analytics.events.begin(), analytics.events.end(), event));
    }

    test::FakeStore fake;
    std::vector<std::string> told;
    std::function<void(const std::string&)> saved_tell_;
};

TEST_F(IAPManagerTest, EachProductGrantsItsGemsAndExtrasOncePerTransaction) {
    Connect();
    // The ad subsystem hears of the removal once, when it can read it back.
    std::vector<bool> removal_seen;
    // Declared after the vector it writes to, so the connection goes first at the end of the test.
    // The callback reads IsRemoved at the moment of the signal, which shows that the state is set
    // before it is announced.
    ScopedConnection removal = AdEntitlement::GetInstance().OnChanged.Add(
        [&] { removal_seen.push_back(AdEntitlement::GetInstance().IsRemoved()); });
    int in_app_quests = 0;
    Links().mission_add = [&](DailyQuestType type, int amount) {
        if (type == DailyQuestType::InApp) in_app_quests += amount;
    };
    struct Case {
        std::string product;
        int gems;
        int ad_removed;
        int starter;
    };
    const Case cases[] = {{kGem100, 100, 0, 0}, {kGem500, 500, 1, 0}, {kStarter, 1200, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        // Wiping the preferences leaves the balance in memory as it was, so GoldManager has to
        // reload before the gems are counted from zero.
        memory_prefs.DeleteAll();
        GoldManager::GetInstance().Reload();
        analytics.events.clear();
        fake.confirmed.clear();
        // The id differs per product, so a grant remembered from an earlier case cannot block this
        // one.
        const auto order = test::FakeStore::Paid(c.product, "tx-" + c.product);
        fake.Deliver(order);
        fake.Deliver(order);  // delivered again: confirmed again, not granted again
        EXPECT_EQ(Gems(), c.gems);
        EXPECT_EQ(memory_prefs.GetInt("ad_removed"), c.ad_removed);
        EXPECT_EQ(memory_prefs.GetInt(StarterPackManager::kKey), c.starter);
        // A second delivery means the store still holds the order open. Without another
        // confirmation it would keep coming back.
        EXPECT_EQ(fake.confirmed, (std::vector<std::string>{order.transaction_id, order.transaction_id}));
        EXPECT_EQ(Count("shop-purchase_" + InAppUtil::EventName(c.product)), 1);
        // The count constructor makes ad_removed copies of true: one for the 500 pack, an empty
        // list for the other two.
        EXPECT_EQ(removal_seen, std::vector<bool>(c.ad_removed, true));
        EXPECT_EQ(in_app_quests, 1);
        removal_seen.clear();
        in_app_quests = 0;
        // Reloaded from the store: the mark survives a restart.
        IAPManager::DestroyInstance();
        IAPManager::Init();
        fake.Deliver(order);
        EXPECT_EQ(Gems(), c.gems);
    }
    // Two purchases of the small pack are two grants.
    memory_prefs.DeleteAll();
    GoldManager::GetInstance().Reload();
    // Grants are told apart by transaction and not by product, so the same pack under two ids
    // gives 2 x 100 gems.
    fake.Deliver(test::FakeStore::Paid(kGem100, "a"));
    fake.Deliver(test::FakeStore::Paid(kGem100, "b"));
    EXPECT_EQ(Gems(), 200);
    EXPECT_FALSE(memory_prefs.HasKey("ad_removed"));
}

TEST_F(IAPManagerTest, AnOrderWhoseReceiptDoesNotHoldGrantsNothingAndStaysOpen) {
    Connect();
    // The payload is JSON held as a string inside the receipt's JSON, so it is parsed and dumped
    // at both levels. The signature is left alone and therefore no longer matches the changed
    // payload. The order is taken by value, which keeps the good one intact.
    auto edit_payload = [](StoreOrder o, const char* field, const std::string& value) {
        auto receipt = nlohmann::json::parse(o.receipt);
        auto payload = nlohmann::json::parse(receipt["payload"].get<std::string>());
        payload[field] = value;
        receipt["payload"] = payload.dump();
        o.receipt = receipt.dump();
        return o;
    };
    // Most of the bad orders below carry this same transaction id. If one of them were recorded as
    // granted, the true order at the end would be taken for a repeat and the last check would
    // fail.
    const StoreOrder good = test::FakeStore::Paid(kGem500, "tx-1");
    struct Case {
        const char* name;
        StoreOrder order;
    };
    auto with = [&](const std::function<void(StoreOrder&)>& edit) {
        StoreOrder o = good;
        edit(o);
        return o;
    };
    std::vector<Case> cases = {
        {"payload edited to the dearest pack",
         edit_payload(good, "product", InAppUtil::ProductId(".gem6500"))},
        {"signed with another key", test::FakeStore::Paid(kGem500, "tx-1", "another key")},
        {"no receipt", with([](StoreOrder& o) { o.receipt.clear(); })},
        {"unreadable receipt", with([](StoreOrder& o) { o.receipt = "{\"payload\": 3"; })},
        {"no transaction id", with([](StoreOrder& o) { o.transaction_id.clear(); })},
        {"receipt of another transaction", with([](StoreOrder& o) { o.transaction_id = "tx-2"; })},
        {"cart of another product", with([](StoreOrder& o) { o.cart = {kGem100}; })},
        {"payment not complete", test::FakeStore::Paid(kGem500, "tx-1")},
        {"a product this game does not sell", test::FakeStore::Paid("com.other.gem500x", "tx-1")},
    };
    // The payment case re-signs a payload whose state is not "purchased".
    {
        const std::string payload = R"({"product":")" + kGem500 + R"(","state":"deferred","tx":"tx-1"})";
        // Index 7 is the "payment not complete" row and must follow it if rows are added or moved.
        // The payload is signed with the build's own key, so the signature holds and the state
        // alone is left to refuse the order.
        cases[7].order.receipt =
            nlohmann::json{{"payload", payload},
                           {"signature", SignReceiptPayload(WOBBLE_STORE_RECEIPT_KEY, payload)}}
                .dump();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Deliver(c.order);
        EXPECT_EQ(Gems(), 0);
        EXPECT_FALSE(memory_prefs.HasKey(IAPManager::PREFS_GRANTED));
        EXPECT_FALSE(memory_prefs.HasKey("ad_removed"));
        // An unconfirmed order stays open at the store, so a refusal here does not lose a purchase
        // that later proves good.
        EXPECT_TRUE(fake.confirmed.empty());
    }
    // The true order still grants when it comes.
    fake.Deliver(good);
    EXPECT_EQ(Gems(), 500);
}

TEST_F(IAPManagerTest, AGrantThatCannotBeSavedChangesNothingAndIsNotConfirmed) {
    test::FailingCommitStore refusing;
    // The store is swapped and installed before Connect, so that the manager starts on the one
    // that can refuse.
    prefs = &refusing;
    Install();
    Connect();
    const auto order = test::FakeStore::Paid(kStarter, "tx-s");
    // Switched on only after connecting, so the failure hits the grant and not the start-up.
    refusing.fail = true;
    fake.Deliver(order);
    // Gems, starter mark and granted mark must all be as before, in the values the running game
    // reads and not just on disk. Otherwise the player would see gems that vanish at the next
    // start.
    EXPECT_EQ(Gems(), 0);
    EXPECT_TRUE(StarterPackManager::CanPurchase());
    EXPECT_FALSE(IAPManager::GetInstance().IsGranted("tx-s"));
    EXPECT_TRUE(fake.confirmed.empty());
    EXPECT_EQ(Count("shop-purchase_starterpack1"), 0);
    refusing.fail = false;
    fake.Deliver(order);  // the store delivers it again
    EXPECT_EQ(Gems(), 1200);
    EXPECT_FALSE(StarterPackManager::CanPurchase());
    // Exactly one confirmation, from the delivery that was saved.
    EXPECT_EQ(fake.confirmed.size(), 1u);
}

// Killed after each number of writes in turn: the restart finds what had landed, and the store delivers
// the order again unless the confirmation went out before the kill.
TEST_F(IAPManagerTest, KilledAtEachWriteTheRestartGrantsExactlyOnce) {
    // Acts as a fresh process start: services on the given store, game state reset, then a new
    // connection that reads what the store holds.
    auto start_on = [&](PreferencesStore& store) {
        prefs = &store;
        Install();
        test::ResetGameState();
        Connect();
    };
    const auto order = test::FakeStore::Paid(kGem500, "tx-k");
    // landing is the number of writes let through before the kill. If a full run takes 3 writes,
    // the passes are 0 to 4, and the last one has nothing cut off.
    for (int landing = 0;; ++landing) {
        SCOPED_TRACE("writes landed " + std::to_string(landing));
        // Starting from 7 gems tells the failures apart: a lost grant ends at 7, a double one at
        // 1007, and a lost old balance at 500.
        test::KilledAtWriteStore killed({{"GoldManager.gem", 7}}, landing);
        start_on(killed);
        bool confirmed_before_kill = false;
        fake.on_confirm = [&] {
            // A confirmation counts only if no write past the landed ones was tried before it.
            // After that point a killed process could not have sent it.
            confirmed_before_kill = confirmed_before_kill || killed.Writes() <= landing;
        };
        fake.Deliver(order);
        // The callback refers to variables of this pass, so it is cleared before they go out of
        // scope.
        fake.on_confirm = nullptr;
        const int writes = killed.Writes();

        // The second start sees only what had landed, and its limit of about a million writes is
        // never reached.
        test::KilledAtWriteStore restarted(killed.Disk(), 1 << 20);
        start_on(restarted);
        // Once confirmed, the store does not send the order again, so the grant must already be on
        // disk. Confirming before saving would fail here with the gems missing.
        if (!confirmed_before_kill) fake.Deliver(order);
        EXPECT_EQ(GoldManager::GetInstance().Gem(), 507);
        EXPECT_EQ(restarted.GetInt("ad_removed"), 1);
        EXPECT_TRUE(IAPManager::GetInstance().IsGranted("tx-k"));
        // The exit comes after the checks, so the pass in which everything landed is checked as
        // well.
        if (landing > writes) break;
    }
}

TEST_F(IAPManagerTest, PricesAreTheFallbacksUntilTheStoreSendsItsOwn) {
    EXPECT_EQ(InAppString::GetString(kGem500), "$4.99");
    EXPECT_EQ(InAppString::GetString(kStarter), "$0.99");
    EXPECT_EQ(InAppString::GetString("com.other.gem500"), "");
    EXPECT_FALSE(IAPManager::GetInstance().IsAvailable(kGem500));
    fake.prices[kGem500] = "¥800";
    IAPManager::Init();
    EXPECT_EQ(InAppString::GetString(kGem500), "¥800");
    EXPECT_EQ(InAppString::GetString(kGem100), "$0.99");  // not priced by the store: not for sale
    EXPECT_TRUE(IAPManager::GetInstance().IsAvailable(kGem500));
    EXPECT_FALSE(IAPManager::GetInstance().IsAvailable(kGem100));
    EXPECT_EQ(fake.fetches, 1);  // open orders are asked for once ready
    // This purchase must stop before the store: only the 500 pack shows up in the list of requests
    // below.
    IAPManager::GetInstance().Purchase(kGem100);
    IAPManager::GetInstance().Purchase(kGem500);
    EXPECT_EQ(fake.purchases, std::vector<std::string>{kGem500});
}

TEST_F(IAPManagerTest, WithoutAStoreNothingIsForSaleAndTheCallbacksStillRun) {
    fake.connect_ok = false;
    int called = 0;
    IAPManager::GetInstance().Init([&] { ++called; });
    // The callback runs on failure too, so a caller that waits for Init is not left hanging.
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(IAPManager::GetInstance().IsReady());
    IAPManager::GetInstance().Purchase(kGem500);
    EXPECT_TRUE(fake.purchases.empty());
}

TEST_F(IAPManagerTest, APurchaseThatGivesNothingChangesNothingAndSaysSo) {
    Connect();
    const std::pair<const char*, const char*> cases[] = {{"cancelled", "iap_cancelled"},
                                                         {"declined", "iap_declined"},
                                                         {"deferred", "iap_deferred"},
                                                         {"network", "iap_failed"}};
    // A snapshot of the whole store, so a write to any key would show and not just one to the
    // gems.
    const auto before = memory_prefs.Values();
    for (const auto& [reason, text] : cases) {
        SCOPED_TRACE(reason);
        told.clear();
        StoreOrder failed;
        failed.cart = {kGem500};
        failed.failed = true;
        // Called directly, as the store would report it; no receipt or transaction id comes with a
        // failed order.
        fake.notifications.purchase_failed(failed, reason);
        EXPECT_EQ(told, std::vector<std::string>{text});
        EXPECT_EQ(memory_prefs.Values(), before);
        EXPECT_EQ(Gems(), 0);
    }
}

TEST_F(IAPManagerTest, TheGrantedListKeepsTheNewestThousandAndOutlivesTheReset) {
    std::string old;
    // Builds "t0|t1|t2..." up to the limit, oldest first, so the next grant has to push one out.
    // It is stored before Connect so that the manager finds it.
    for (int i = 0; i < IAPManager::GRANTED_MAX; ++i) old += (i ? "|t" : "t") + std::to_string(i);
    memory_prefs.SetString(IAPManager::PREFS_GRANTED, old);
    Connect();
    fake.Deliver(test::FakeStore::Paid(kGem100, "t0"));  // remembered: not granted again
    EXPECT_EQ(Gems(), 0);
    fake.Deliver(test::FakeStore::Paid(kGem100, "new"));
    EXPECT_EQ(Gems(), 100);
    const std::string kept = memory_prefs.GetString(IAPManager::PREFS_GRANTED);
    // Adding "new" to a full list drops the oldest id. The repeated delivery of t0 had not made it
    // count as recent, so t0 is the one to go.
    EXPECT_EQ(kept.substr(0, 3), "t1|");
    EXPECT_EQ(kept.substr(kept.size() - 4), "|new");

    CustomDataManager::keep_purchases = &IAPManager::KeepAcrossReset;
    CustomDataManager::GetInstance().Reset();
    // The list has to survive a reset that takes the gems away. If it were wiped, an old order
    // delivered again would be granted a second time.
    EXPECT_EQ(memory_prefs.GetString(IAPManager::PREFS_GRANTED), kept);
    EXPECT_FALSE(memory_prefs.HasKey("GoldManager.gem"));
}

}  // namespace
}  // namespace wobble
