/*
 * Tests the coupon table on its own through Parse and Load, and behind the HTTP route of a running
 * service. Between them the tests cover how a code is looked up, which tables are refused, and
 * whether the shipped table agrees with the codes held by NotificationManager.
 */
#include "service/CouponTable.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "services/NotificationManager.h"
#include "tests/support/RunningService.h"

namespace wobble {
namespace {

using service::CouponTable;

TEST(CouponTable, TheRouteAnswersEachCodesWorthInAnySpelling) {
    auto table = CouponTable::Parse(R"({"coupons": {"PIZZA": 10, "bigone": 100000}})", nullptr);
    ASSERT_TRUE(table);
    service::ServiceOptions options;
    options.coupons = std::make_shared<const CouponTable>(*table);
    test::RunningService running(std::make_unique<httplib::Server>(), options);
    httplib::Client client("127.0.0.1", running.Port());
    // Case and surrounding spaces do not matter on either side: "%20Pizza%20" decodes to " Pizza
    // ", and the table's own "bigone" is found as BIGONE. An unknown, empty or absent code is not
    // an error but a 200 with a worth of 0.
    const std::pair<const char*, const char*> cases[] = {
        {"/pet/server/coupon.php?code=PIZZA", "10\n"},
        {"/pet/server/coupon.php?code=pizza", "10\n"},
        {"/pet/server/coupon.php?code=%20Pizza%20", "10\n"},
        {"/pet/server/coupon.php?code=BIGONE", "100000\n"},
        {"/pet/server/coupon.php?code=NOPE", "0\n"},
        {"/pet/server/coupon.php?code=", "0\n"},
        {"/pet/server/coupon.php", "0\n"},
        {"/pet/server/coupon.php?code=%3B%00x", "0\n"},
    };
    for (const auto& [path, body] : cases) {
        const auto response = client.Get(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->status, 200) << path;
        EXPECT_EQ(response->body, body) << path;
        EXPECT_EQ(response->get_header_value("Cache-Control"), "no-store");
    }
}

TEST(CouponTable, ATableWithAnEntryThatIsNoSaneAmountIsRefused) {
    // Amounts must be whole numbers from 1 up: 100001 is refused here, while the route test has
    // 100000 accepted. A code made of blanks alone is refused too.
    for (const char* text :
         {"[]", "{}", R"({"coupons": []})", R"({"coupons": {"A": 0}})", R"({"coupons": {"A": 1.5}})",
          R"({"coupons": {"A": "10"}})", R"({"coupons": {"A": 100001}})", R"({"coupons": {" ": 5}})"}) {
        // Declared inside the loop, so a message left by one text cannot satisfy the check for the
        // next.
        std::string why;
        EXPECT_FALSE(CouponTable::Parse(text, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
    std::string why;
    EXPECT_FALSE(CouponTable::Load("/nonexistent/coupons.json", &why));
}

TEST(CouponTable, TheShippedTableKnowsEveryCodeTheRemindersHandOut) {
    std::string why;
    auto table = CouponTable::Load(std::string(WOBBLE_SOURCE_DIR) + "/service/data/coupons.json", &why);
    ASSERT_TRUE(table) << why;
    std::vector<std::string> codes;
    // The codes are taken from the game's own lists, so a reminder or holiday added there without
    // an entry in coupons.json fails this test.
    for (const auto* chain : {&NotificationManager::ChainD2, &NotificationManager::ChainSaturday,
                              &NotificationManager::ChainSunday})
        codes.insert(codes.end(), chain->begin(), chain->end());
    for (const auto& h : NotificationManager::Holidays()) codes.push_back(h.code);
    for (const auto& code : codes) EXPECT_GT(table->Value(code), 0) << code;
}

}  // namespace
}  // namespace wobble
