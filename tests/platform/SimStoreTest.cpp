// The desktop store end to end: the scenario's answers, wobble-service's orders and the game's grants.
#include "platform/SimStore.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <random>

#include "economy/GoldManager.h"
#include "monetisation/IAPManager.h"
#include "monetisation/InAppString.h"
#include "monetisation/InAppUtil.h"
#include "platform/CurlHttpClient.h"
#include "service/ServiceServer.h"
#include "service/StoreOrderBook.h"
#include "service/StoreRoutes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GameFixture.h"
#include "tests/support/RunningService.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

const std::string kGem500 = InAppUtil::ProductId(".gem500");

class SimStoreTest : public test::GameFixture {
protected:
    void SetUp() override {
        dir = test::MakeTempDir("sim-store");
        std::string why;
        ASSERT_TRUE(book.Open(dir + "/orders.json", &why)) << why;
        service = std::make_unique<test::RunningService>(
            std::make_unique<service::ServiceServer>(), service::ServiceOptions{},
            [this](httplib::Server& server) {
                service::MountStoreRoutes(
                    server, {WOBBLE_STORE_RECEIPT_KEY, &book, [this] { return now_ms.load(); }});
            });
        http = &curl;
        GameFixture::SetUp();
        saved_tell_ = IAPManager::tell_player;
        IAPManager::tell_player = [this](const std::string& key) { told.push_back(key); };
    }
    void TearDown() override {
        IAPManager::tell_player = saved_tell_;
        GameFixture::TearDown();
        sim_store.reset();
        service.reset();
        std::filesystem::remove_all(dir);
    }
    // A fresh start of the game with this scenario: the store, then the manager connecting to it.
    void Start(const std::string& scenario) {
        IAPManager::DestroyInstance();
        std::string why;
        sim = SimScenario();
        ASSERT_TRUE(SimScenario::Parse(scenario, &sim, &why)) << why;
        sim_store = std::make_unique<SimStore>("http://127.0.0.1:" + std::to_string(service->Port()),
                                               dir + "/store.jsonl", curl, loop, clock, sim);
        store = sim_store.get();
        Install();
        IAPManager::Init();
        ASSERT_TRUE(Settle([] { return IAPManager::GetInstance().IsReady(); }));
    }
    // Frames (with real network answers) until pred holds.
    bool Settle(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            StepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Frames for a while, so answers that should not come have had their chance.
    void Idle(int frames = 60) {
        for (int i = 0; i < frames; ++i) {
            StepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<std::string> States() {
        std::vector<std::string> out;
        for (const auto& o : book.All()) out.push_back(o.state);
        return out;
    }
    int Gems() { return GoldManager::GetInstance().Gem(); }

    std::string dir;
    service::StoreOrderBook book;
    std::atomic<std::int64_t> now_ms{1767225600000};
    std::unique_ptr<test::RunningService> service;
    CurlHttpClient curl;
    SimScenario sim;
    std::unique_ptr<SimStore> sim_store;
    std::vector<std::string> told;
    std::function<void(const std::string&)> saved_tell_;
};

TEST_F(SimStoreTest, ABoughtPackIsGrantedAndConfirmedAtTheCountrysPrice) {
    Start(R"({"store": {"sheet": "auto-buy", "country": "DE"}})");
    EXPECT_EQ(InAppString::GetString(kGem500), "4,99 €");
    IAPManager::GetInstance().Purchase(kGem500);
    ASSERT_TRUE(Settle([&] { return States() == std::vector<std::string>{"confirmed"}; }));
    EXPECT_EQ(Gems(), 500);
    EXPECT_EQ(memory_prefs.GetInt("ad_removed"), 1);
    EXPECT_TRUE(told.empty());
    const std::string text = test::ReadFile(dir + "/store.jsonl");
    EXPECT_NE(text.find(R"("answer":"buy","call":"sheet","mode":"auto-buy")"), std::string::npos) << text;
}

TEST_F(SimStoreTest, CancelledOrDeclinedPaymentsTakeNoOrderAndSaySo) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"store": {"sheet": "auto-cancel"}})", "iap_cancelled"},
        {R"({"store": {"sheet": "auto-buy", "payment": "declined"}})", "iap_declined"},
        {R"({"store": {"sheet": "manual"}})", "iap_cancelled"},  // no sheet to show in this test
    };
    for (const auto& [scenario, text] : cases) {
        SCOPED_TRACE(scenario);
        told.clear();
        Start(scenario);
        IAPManager::GetInstance().Purchase(kGem500);
        ASSERT_TRUE(Settle([&] { return !told.empty(); }));
        EXPECT_EQ(told, std::vector<std::string>{text});
        EXPECT_TRUE(book.All().empty());
        EXPECT_EQ(Gems(), 0);
    }
}

TEST_F(SimStoreTest, ADeferredPaymentGrantsNothingUntilItIsApproved) {
    Start(R"({"store": {"sheet": "auto-buy", "payment": "pending:2"}})");
    IAPManager::GetInstance().Purchase(kGem500);
    ASSERT_TRUE(Settle([&] { return !told.empty(); }));
    EXPECT_EQ(told, std::vector<std::string>{"iap_deferred"});
    EXPECT_EQ(States(), std::vector<std::string>{"deferred"});
    EXPECT_EQ(Gems(), 0);
    Idle(200);  // past the approval time of the game's clock, but not yet of the service's
    EXPECT_EQ(States(), std::vector<std::string>{"deferred"});
    EXPECT_EQ(Gems(), 0);
    now_ms += 2000;  // approved; the store keeps looking at the orders until it comes
    ASSERT_TRUE(Settle([&] { return States() == std::vector<std::string>{"confirmed"}; }));
    EXPECT_EQ(Gems(), 500);
}

TEST_F(SimStoreTest, ADroppedConfirmationIsDeliveredAgainAndGrantedOnce) {
    Start(R"({"store": {"sheet": "auto-buy", "confirm": "drop"}})");
    IAPManager::GetInstance().Purchase(kGem500);
    ASSERT_TRUE(Settle([&] { return Gems() == 500; }));
    Idle();
    EXPECT_EQ(States(), std::vector<std::string>{"purchased"});
    // The next start: the open order comes again, is confirmed, and is not granted twice.
    test::ResetGameState();
    Start("{}");
    ASSERT_TRUE(Settle([&] { return States() == std::vector<std::string>{"confirmed"}; }));
    EXPECT_EQ(Gems(), 500);
}

TEST_F(SimStoreTest, ATamperedReceiptGrantsNothingAndLeavesTheOrderOpen) {
    for (const char* tamper : {"tampered", "forged", "missing", "no-tx"}) {
        SCOPED_TRACE(tamper);
        Start(std::string(R"({"store": {"sheet": "auto-buy", "receipt": ")") + tamper + R"("}})");
        const std::size_t before = book.All().size();
        IAPManager::GetInstance().Purchase(kGem500);
        ASSERT_TRUE(Settle([&] { return book.All().size() == before + 1; }));
        Idle();
        EXPECT_EQ(Gems(), 0);
        EXPECT_EQ(book.All().back().state, "purchased");
    }
}

// A purchase run killed at random instants and restarted on what it left, against one store: every start
// finds no grant or exactly one, never an order the store calls confirmed without its grant, and the
// run ends with one grant and its order confirmed. A finished purchase starts over as a new player, so
// the kills keep landing inside purchases.
TEST(StoreKill, KilledAtRandomAPurchaseIsGrantedExactlyOnce) {
    const std::string exe = WOBBLE_BINARY_DIR "/tests/store_buyer";
    const std::string dir = test::MakeTempDir("store-kill");
    service::StoreOrderBook book;
    std::string why;
    int player = 0;
    auto new_player = [&] {
        ++player;
        std::filesystem::remove_all(dir + "/save");
        std::filesystem::create_directories(dir + "/save");
        ASSERT_TRUE(book.Open(dir + "/orders-" + std::to_string(player) + ".json", &why)) << why;
    };
    new_player();
    test::RunningService service(
        std::make_unique<service::ServiceServer>(), {}, [&](httplib::Server& server) {
            service::MountStoreRoutes(server, {WOBBLE_STORE_RECEIPT_KEY, &book, nullptr});
        });
    const std::string url = "http://127.0.0.1:" + std::to_string(service.Port());
    auto confirmed = [&] {
        const auto all = book.All();
        return all.size() == 1 && all[0].state == "confirmed";
    };
    auto wait_confirmed = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!confirmed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // One whole purchase first, to learn how long it takes on this machine (sanitizers, load).
    int purchase_ms = 0;
    {
        test::ChildProcess buyer({exe, dir + "/save", url});
        ASSERT_EQ(buyer.WaitForLine("ready", 20), "ready");
        const auto ready = std::chrono::steady_clock::now();
        ASSERT_EQ(buyer.WaitForLine("has 500", 20), "has 500");
        wait_confirmed();
        ASSERT_TRUE(confirmed());
        purchase_ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ready)
                .count());
        buyer.Kill(SIGKILL);
        buyer.Wait(5);
        new_player();
    }
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", a purchase takes " + std::to_string(purchase_ms) +
                 " ms");
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay_ms(0, purchase_ms * 3 / 2 + 1);
    constexpr int kKills = 50;
    for (int round = 0; round <= kKills; ++round) {
        SCOPED_TRACE("start " + std::to_string(round) + ", player " + std::to_string(player));
        test::ChildProcess buyer({exe, dir + "/save", url});
        ASSERT_TRUE(buyer.Running());
        const std::string check = buyer.WaitForLine("check ", 20);
        ASSERT_EQ(check.rfind("check ok ", 0), 0u) << check;
        ASSERT_LE(book.All().size(), 1u);
        if (confirmed()) {
            ASSERT_EQ(check, "check ok 500 1") << "the store closed an order the save has not got";
        }
        ASSERT_EQ(buyer.WaitForLine("ready", 20), "ready");
        if (round < kKills) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(rng)));
            buyer.Kill(SIGKILL);
            buyer.Wait(5);
            if (check == "check ok 500 1" && confirmed()) new_player();
            continue;
        }
        // The last run is left to finish: the pack is granted and its order confirmed.
        if (check != "check ok 500 1") {
            ASSERT_EQ(buyer.WaitForLine("has 500", 20), "has 500");
        }
        wait_confirmed();
        buyer.Kill(SIGKILL);
        buyer.Wait(5);
    }
    EXPECT_TRUE(confirmed());
    test::ChildProcess last({exe, dir + "/save", url, "--check-only"});
    EXPECT_EQ(last.WaitForLine("check ", 20), "check ok 500 1");
    // Kills that never let a purchase finish would prove little.
    EXPECT_GE(player, 3);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wobble
