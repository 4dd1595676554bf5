// Buying through the desktop store as a player does: the game headless against wobble-service, the
// pack bought on the store sheet, the order kept and confirmed in the service's file.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/SqlitePreferencesStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

const std::string kGame = std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo";

class StoreRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::MakeTempDir("store-run");
        service = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            std::string(WOBBLE_BINARY_DIR) + "/service/wobble-service", "--port", "0", "--receipt-key",
            WOBBLE_STORE_RECEIPT_KEY, "--orders", dir + "/orders.json"});
        const std::string line = service->WaitForLine("wobble-service listening on ", 20);
        ASSERT_FALSE(line.empty());
        url = line.substr(line.rfind(' ') + 1);
    }
    // One headless run of the game screen with this scenario and script; its exit code. Today's calendar
    // is already claimed, so nothing opens by itself over the shop.
    int Play(const std::string& data, const std::string& scenario, const std::string& script) {
        std::ofstream(dir + "/sim.json") << scenario;
        std::ofstream(dir + "/buy.script") << script;
        std::ofstream(dir + "/seed.json") << R"({"isClear": 4, "firstName": "Pip", "petName": "Pip",
            "attend-migrated": 1, "attend-total": 1, "attend-day-key": )"
                                          << std::time(nullptr) / 86400 << "}";
        test::ChildProcess game({kGame, "--headless", "--fast", "--frames", "300", "--scene", "game",
                                 "--data-dir", data, "--seed", dir + "/seed.json", "--sim", dir + "/sim.json",
                                 "--script", dir + "/buy.script", "--service-url", url});
        return game.Wait(120);
    }
    std::vector<std::string> OrderStates() {
        std::vector<std::string> states;
        const auto book = nlohmann::json::parse(test::ReadFile(dir + "/orders.json"));
        for (const auto& o : book["orders"]) states.push_back(o["state"]);
        return states;
    }
    void ExpectGranted(const std::string& data) {
        std::string error;
        auto store = SqlitePreferencesStore::Open(data, &error);
        ASSERT_TRUE(store) << error;
        EXPECT_EQ(store->GetInt("GoldManager.gem"), 500);
        EXPECT_EQ(store->GetInt("ad_removed"), 1);
    }

    std::string dir, url;
    std::unique_ptr<test::ChildProcess> service;
};

// The shop from the game screen's purchase button, then the 500-gem pack's row.
const char* const kBuyRow =
    "at 30 tap @btns_bottom/btn_purchase2\n"
    "at 150 tap @PopupPurchase/pop_purchase/mc_rect/mc_list/shop_gem/slot1/btn\n";

TEST_F(StoreRun, ThePackBoughtOnTheSheetIsGrantedRecordedAndConfirmed) {
    const std::string data = dir + "/player";
    ASSERT_EQ(Play(data, R"({"store": {"sheet": "manual"}})",
                   std::string(kBuyRow) + "at 190 tap @PopupStoreSheet/pop_sheet/btn_buy\n"),
              0);
    ExpectGranted(data);
    EXPECT_EQ(OrderStates(), std::vector<std::string>{"confirmed"});
    EXPECT_NE(test::ReadFile(data + "/analytics.jsonl").find("\"shop-purchase_gem500\""), std::string::npos);
    EXPECT_NE(test::ReadFile(data + "/store.jsonl").find(R"("answer":"buy","call":"sheet","mode":"manual")"),
              std::string::npos);
}

TEST_F(StoreRun, ADroppedConfirmationIsClosedByTheNextRunWithoutASecondGrant) {
    const std::string data = dir + "/player";
    ASSERT_EQ(Play(data, R"({"store": {"sheet": "auto-buy", "confirm": "drop"}})", kBuyRow), 0);
    ExpectGranted(data);
    EXPECT_EQ(OrderStates(), std::vector<std::string>{"purchased"});
    ASSERT_EQ(Play(data, "{}", ""), 0);
    ExpectGranted(data);
    EXPECT_EQ(OrderStates(), std::vector<std::string>{"confirmed"});
}

}  // namespace
}  // namespace wobble
