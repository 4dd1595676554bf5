/*
 * Checks the path of a coupon from the typed text to the paid gems. Two plain tests cover tidying
 * a code and reading a reward from a response body. The fixture tests then call Check on a
 * manager, hand an answer to the fake HTTP client, step a frame, and read the callback counters,
 * the gem balance and the saved list of used codes.
 */
#include "services/CouponManager.h"

#include <gtest/gtest.h>

#include "economy/GoldManager.h"
#include "scene/CustomDataManager.h"
#include "services/NotificationManager.h"
#include "tests/support/FakeHttpClient.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

TEST(CouponCode, IsTrimmedAndUpperCasedTheSameEverywhere) {
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "ABC"}, {"  aBc \n", "ABC"}, {"\tWobbleRoo\r", "WOBBLEROO"}, {"9gag", "9GAG"}, {"", ""},
        {"   ", ""},    {"ünï", "üNï"},  // letters beyond ASCII are left as typed
    };
    for (const auto& [typed, code] : cases) EXPECT_EQ(CouponManager::Normalize(typed), code) << typed;
}

TEST(CouponAnswer, PaysOnlyAWholeNumberWithinTheBound) {
    const std::pair<const char*, int> paying[] = {{"50", 50},   {"50\n", 50}, {"  50 \r\n", 50}, {"\t7", 7},
                                                  {"0050", 50}, {"1", 1},     {"100000", 100000}};
    for (const auto& [body, gems] : paying) EXPECT_EQ(CouponManager::ParseReward(body), gems) << body;
    // A body is refused as a whole: reading only the leading digits of "50abc" or "12.7" would pay
    // 50 or 12. 100001 is one past the bound, and the value of twenty nines does not fit in 64
    // bits, so overflow must end as a refusal too.
    for (const char* body : {"", " ", "0", "-5", "+5", "50abc", "0.5", "12.7", "1e10", "inf", "nan", "5 0",
                             "100001", "99999999999999999999", "0x10", "\xEF\xBC\x95"}) {
        std::string why;
        EXPECT_EQ(CouponManager::ParseReward(body, &why), std::nullopt) << body;
        EXPECT_FALSE(why.empty()) << body;
    }
}

class CouponManagerTest : public test::GameFixture {
protected:
    void SetUp() override {
        // The fakes are put in place before the base SetUp runs, so whatever it starts already
        // finds them.
        http = &fake;
        notifications = &notify;
        GameFixture::SetUp();
        PrepareAnalytics();
    }
    // A manager that counts its callbacks.
    std::unique_ptr<CouponManager> Manager() {
        // The callbacks capture the fixture and add to its counters, so a test that makes several
        // managers sees their sum. OnClose is the one that reports a code already used.
        auto m = std::make_unique<CouponManager>("http://127.0.0.1:1/pet/server/coupon.php");
        m->OnComplete.Add([this] { ++completed; });
        m->OnCancel.Add([this] { ++cancelled; });
        m->OnClose.Add([this] { ++used; });
        return m;
    }
    int Gems() { return GoldManager::GetInstance().Gem(); }

    test::FakeHttpClient fake;
    test::FakeNotificationService notify;
    int completed = 0, cancelled = 0, used = 0;
};

TEST_F(CouponManagerTest, ACodePaysOnceAndAnotherSpellingOfItIsUsed) {
    auto m = Manager();
    m->Check("  wobbleRoo ");
    ASSERT_EQ(fake.urls.size(), 1u);
    EXPECT_EQ(fake.urls[0], "http://127.0.0.1:1/pet/server/coupon.php?code=WOBBLEROO");
    fake.Answer(200, "20\n");
    StepFrames(1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(m->value, 20);
    EXPECT_EQ(Gems(), 20);
    // The saved form is the tidied code and not the typed one, which is what lets another spelling
    // be recognised below.
    EXPECT_EQ(prefs->GetString(CouponManager::kUsedKey), "WOBBLEROO");
    EXPECT_EQ(analytics.events.back(), "coupon-WOBBLEROO");
    // Redeeming moved the reminder chains on: the pass ran and scheduled again.
    EXPECT_FALSE(notify.pending.empty());

    // The service is still asked, says the code is good, and nothing more is paid.
    m->Check("WOBBLEROO ");
    fake.Answer(200, "20");
    StepFrames(1);
    // The second check ends in OnClose alone: completed stays at 1 and the balance at 20, although
    // the service answered with a reward again.
    EXPECT_EQ(used, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Gems(), 20);
    EXPECT_FALSE(CouponManager::IsEnable("wobbleroo"));
}

TEST_F(CouponManagerTest, RefusalsPayNothingAndSayWhich) {
    struct Case {
        const char* why;
        std::function<void(test::FakeHttpClient&)> answer;
        CouponManager::Refusal refusal;
    } cases[] = {
        {"unknown code", [](auto& f) { f.Answer(200, "0"); }, CouponManager::Refusal::NotValid},
        {"a word", [](auto& f) { f.Answer(200, "nope"); }, CouponManager::Refusal::NotValid},
        {"a fraction", [](auto& f) { f.Answer(200, "0.5"); }, CouponManager::Refusal::NotValid},
        {"too much", [](auto& f) { f.Answer(200, "1e10"); }, CouponManager::Refusal::NotValid},
        {"server error", [](auto& f) { f.Answer(500, "50"); }, CouponManager::Refusal::Unreachable},
        {"no network", [](auto& f) { f.Fail("connection refused"); }, CouponManager::Refusal::Unreachable},
    };
    // The status outranks the body: a 500 with the payable body "50" still ends as Unreachable,
    // while a 200 whose body gives no reward is NotValid.
    for (const auto& c : cases) {
        auto m = Manager();
        // Only this counter starts afresh for each case. completed is left alone, so the check
        // after the loop covers all the cases together.
        cancelled = 0;
        m->Check("SOMECODE");
        c.answer(fake);
        StepFrames(1);
        EXPECT_EQ(cancelled, 1) << c.why;
        EXPECT_EQ(m->refusal, c.refusal) << c.why;
        EXPECT_FALSE(m->loading) << c.why;
    }
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Gems(), 0);
    // A refusal does not use up the code, so the player can enter it again, for example once the
    // network is back.
    EXPECT_TRUE(CouponManager::IsEnable("SOMECODE"));
    EXPECT_FALSE(prefs->HasKey(CouponManager::kUsedKey));
}

TEST_F(CouponManagerTest, ACodeHoldingTheSeparatorIsRefusedWithoutAsking) {
    auto m = Manager();
    // Used codes are saved in one string with semicolons between them, so this code would read
    // back as two, FREE and THANKYOU. The refusal comes at once, without a frame or a request.
    m->Check("FREE;THANKYOU");
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(m->refusal, CouponManager::Refusal::BadCode);
    m->Check("   ");  // blank once trimmed: nothing at all
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(fake.urls.empty());
}

TEST_F(CouponManagerTest, OneCheckAtATimeAndARemovedManagerIgnoresItsAnswer) {
    auto m = Manager();
    m->Check("FREE");
    // The first request is still unanswered, so this call is ignored and no second address is
    // asked.
    m->Check("FREE");
    EXPECT_EQ(fake.urls.size(), 1u);
    // Removal comes before the answer, so a good reward of 10 reaches no callback, pays nothing
    // and leaves the code unused.
    m->Remove();
    fake.Answer(200, "10");
    StepFrames(1);
    EXPECT_EQ(completed + cancelled + used, 0);
    EXPECT_EQ(Gems(), 0);
    EXPECT_TRUE(CouponManager::IsEnable("FREE"));

    // Dropped while asking: the request goes with it.
    auto gone = Manager();
    gone->Check("FREE");
    EXPECT_EQ(fake.InFlight(), 1u);
    gone.reset();
    EXPECT_EQ(fake.InFlight(), 0u);
}

TEST_F(CouponManagerTest, UsedCodesLoadInAnySpellingAndTheFullResetForgetsThem) {
    // Written straight into the preferences to show that loading tidies the list: the empty part
    // between the two semicolons is dropped and the rest trimmed and upper-cased, which leaves
    // three codes.
    prefs->SetString(CouponManager::kUsedKey, "free;;  thankyou ;MENSA");
    EXPECT_FALSE(CouponManager::IsEnable("FREE"));
    EXPECT_FALSE(CouponManager::IsEnable("ThankYou"));
    EXPECT_FALSE(CouponManager::IsEnable("mensa"));
    EXPECT_TRUE(CouponManager::IsEnable("PIZZA"));
    EXPECT_EQ(CouponManager::Used().size(), 3u);
    CustomDataManager::GetInstance().Reset();
    EXPECT_TRUE(CouponManager::IsEnable("FREE"));
}

}  // namespace
}  // namespace wobble
