// Buying through the desktop store as a player does: the game headless against wobble-service, the
// pack bought on the store sheet, the order kept and confirmed in the service's file.
#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/SqlitePreferencesStore.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

class StoreRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::MakeTempDir("store-run");
        service = std::make_unique<test::ServiceProcess>(std::vector<std::string>{
            "--receipt-key", WOBBLE_STORE_RECEIPT_KEY, "--orders", dir + "/orders.json"});
        ASSERT_FALSE(service->Url().empty());
    }
    // One headless run of the game screen with this scenario and script; its exit code. Today's calendar
    // is already claimed, so nothing opens by itself over the shop.
    int Play(const std::string& data, const std::string& scenario, const std::string& script) {
        const test::GameRun game("store-run-play", data);
        return game.Play({.frames = 300,
                          .scene = "game",
                          .seed = R"({"isClear": 4, "firstName": "Pip", "petName": "Pip",
                                      "attend-migrated": 1, "attend-total": 1, "attend-day-key": )" +
                                  std::to_string(std::time(nullptr) / 86400) + "}",
                          .script = script,
                          .sim = scenario,
                          .service_url = service->Url()});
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

    std::string dir;
    std::unique_ptr<test::ServiceProcess> service;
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
