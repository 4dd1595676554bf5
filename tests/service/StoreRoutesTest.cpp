// The desktop store's back end: prices per country, orders kept in a file, receipts, confirmation.
#include "service/StoreRoutes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/ReceiptSignature.h"
#include "service/ServiceServer.h"
#include "service/StoreOrderBook.h"
#include "tests/support/RunningService.h"
#include "tests/support/TestPaths.h"

namespace wobble::service {
namespace {

// The routes sign receipts with this key and the test checks them with the same one.
const std::string kKey = "test-receipt-key";

// Gives each test its own folder, order file path and a clock it can move by hand. Start takes the
// book by reference and the routes keep a pointer to it, so the tests declare the book before the
// service, which is then destroyed first.
class StoreRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::MakeTempDir("store-routes");
        path = dir + "/orders.json";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A service over the book at path, answering with the test's clock.
    std::unique_ptr<test::RunningService> Start(StoreOrderBook& book) {
        std::string why;
        // Opening must succeed even when the file does not exist yet; that is simply a book
        // without orders.
        EXPECT_TRUE(book.Open(path, &why)) << why;
        return std::make_unique<test::RunningService>(
            std::make_unique<ServiceServer>(), ServiceOptions{}, [&](httplib::Server& server) {
                MountStoreRoutes(server, {kKey, &book, [this] { return now_ms.load(); }});
            });
    }
    // Fetches a path, checks status and Cache-Control on error answers as well, and returns the
    // parsed body. A body that is not JSON gives a discarded value instead of an exception.
    static nlohmann::json Get(httplib::Client& client, const std::string& path, int want_status = 200) {
        const auto response = client.Get(path);
        EXPECT_TRUE(response) << path;
        if (!response) return {};
        EXPECT_EQ(response->status, want_status) << path << ": " << response->body;
        EXPECT_EQ(response->get_header_value("Cache-Control"), "no-store");
        return nlohmann::json::parse(response->body, nullptr, false);
    }

    std::string dir, path;
    // Atomic because the routes read it on the service's threads while a test moves it forward.
    std::atomic<std::int64_t> now_ms{1767225600000};
};

TEST_F(StoreRoutesTest, PricesFollowTheCountryAndOnlyKnownProductsAreSold) {
    // The unknown country XX falls back to the dollar price, and the yen price carries no
    // decimals.
    const std::pair<const char*, const char*> cases[] = {{"US", "$4.99"}, {"DE", "4,99 €"}, {"FR", "4,99 €"},
                                                         {"JP", "¥800"},  {"GB", "£4.99"},  {"XX", "$4.99"},
                                                         {"us", "$4.99"}};
    StoreOrderBook book;
    auto service = Start(book);
    httplib::Client client("127.0.0.1", service->Port());
    for (const auto& [country, price] : cases) {
        SCOPED_TRACE(country);
        // Five ids go out and one comes back: an unknown product, an empty entry, an id with
        // nothing before the dot and one with a "|" in it are dropped without failing the request.
        const auto body = Get(client, std::string("/store/products?country=") + country +
                                          "&ids=app.gem500,app.gem9,,.gem500,a%7Cb.gem100");
        ASSERT_EQ(body["products"].size(), 1u) << body.dump();
        EXPECT_EQ(body["products"][0]["id"], "app.gem500");
        EXPECT_EQ(body["products"][0]["price"], price);
    }
    Get(client, "/store/purchase?product=app.gem9", 404);
    EXPECT_TRUE(book.All().empty());
}

TEST_F(StoreRoutesTest, OrdersAreKeptInTheFileUntilConfirmedAndCarryASignedReceipt) {
    std::string tx;
    {
        // This inner scope ends both service and book, so whatever the second pair knows must have
        // come from the file.
        StoreOrderBook book;
        auto service = Start(book);
        httplib::Client client("127.0.0.1", service->Port());
        const auto order = Get(client, "/store/purchase?product=app.gem500&country=DE")["order"];
        tx = order["tx"];
        EXPECT_EQ(order["state"], "purchased");
        const std::string payload = order["receipt"]["payload"];
        // The signature covers the payload text exactly as sent, so it is checked on the string
        // before that is parsed.
        EXPECT_TRUE(ReceiptSignatureMatches(kKey, payload, order["receipt"]["signature"].get<std::string>()));
        EXPECT_EQ(nlohmann::json::parse(payload)["product"], "app.gem500");
    }
    // A restarted service still has the order open, with the same receipt.
    StoreOrderBook book;
    auto service = Start(book);
    httplib::Client client("127.0.0.1", service->Port());
    const auto open = Get(client, "/store/orders")["orders"];
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]["tx"], tx);
    Get(client, "/store/confirm?tx=" + tx);
    Get(client, "/store/confirm?tx=" + tx);  // again: still confirmed
    Get(client, "/store/confirm?tx=nope", 404);
    EXPECT_TRUE(Get(client, "/store/orders")["orders"].empty());
    // Confirming takes an order off the open list but not out of the file: a fresh book still
    // finds it there, marked confirmed and with its country.
    StoreOrderBook reread;
    std::string why;
    ASSERT_TRUE(reread.Open(path, &why)) << why;
    ASSERT_EQ(reread.All().size(), 1u);
    EXPECT_EQ(reread.All()[0].state, "confirmed");
    EXPECT_EQ(reread.All()[0].country, "DE");
}

TEST_F(StoreRoutesTest, ADeferredOrderOpensWhenItsApprovalComes) {
    StoreOrderBook book;
    auto service = Start(book);
    httplib::Client client("127.0.0.1", service->Port());
    const auto order = Get(client, "/store/purchase?product=app.gem100&defer_sec=5")["order"];
    EXPECT_EQ(order["state"], "deferred");
    EXPECT_FALSE(order.contains("receipt"));
    EXPECT_TRUE(Get(client, "/store/orders")["orders"].empty());
    // A deferred order is known but not yet approved, so the answer is 409 and not the 404 of an
    // unknown one.
    Get(client, "/store/confirm?tx=" + order["tx"].get<std::string>(), 409);
    // Exactly the 5 seconds asked for, so the order must open at the moment it falls due and not
    // only after it. Moving the clock saves a real wait.
    now_ms += 5000;
    const auto open = Get(client, "/store/orders")["orders"];
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open[0].contains("receipt"));
    Get(client, "/store/purchase?product=app.gem100&defer_sec=soon", 400);
}

TEST_F(StoreRoutesTest, ABookThatCannotBeWrittenTakesNoOrder) {
    // Opening still succeeds, as the file is merely absent, but saving fails for want of the
    // folder. The purchase must then answer 503 and leave no order behind in memory.
    path = dir + "/missing-folder/orders.json";
    StoreOrderBook book;
    auto service = Start(book);
    httplib::Client client("127.0.0.1", service->Port());
    Get(client, "/store/purchase?product=app.gem100", 503);
    EXPECT_TRUE(book.All().empty());

    // The first text is broken JSON; the second parses but has a string where created_ms needs a
    // number. Both must give the same kind of message.
    for (const char* text : {"[1,2", R"({"orders": [{"tx": "a", "product": "b", "created_ms": "soon"}]})"}) {
        SCOPED_TRACE(text);
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before Open reads it.
        std::ofstream(dir + "/bad.json") << text;
        std::string why;
        EXPECT_FALSE(book.Open(dir + "/bad.json", &why));
        EXPECT_NE(why.find("not an order book"), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace wobble::service
