/*
 * Checks the coupon popup and the popup that offers to turn reminders on, with fake HTTP and
 * notification services giving the answers. A code goes from the input field through a tap on OK
 * to a request; the answer's body holds the number of gems, which is paid or turned into a
 * message. Both popups ignore further taps while they wait. Answers arrive only when frames are
 * run, so the tests can look at the state in between.
 */
#include "services/PopupCoupon.h"

#include <gtest/gtest.h>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "progression/ProgressionComponents.h"
#include "services/CouponManager.h"
#include "services/LocalizingManager.h"
#include "services/PopupReminder.h"
#include "shell/PopupManager.h"
#include "tests/support/FakeHttpClient.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

class PopupCouponTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        // Both fakes are set before the base SetUp runs; keep this order.
        http = &fake;
        notifications = &notify;
        ScreenFixture::SetUp();
        RegisterProgressionComponents();
        PopupCoupon::Register();
        PopupReminder::Register();
        GameData::SetIsClear(4);
    }
    void TearDown() override {
        PopupManager::UnregisterPopup(PopupCoupon::kName);
        PopupManager::UnregisterPopup(PopupReminder::kName);
        ScreenFixture::TearDown();
    }
    // Frames that deliver HTTP answers, as the app's loop does.
    void Frames(int n, double dt_sec = 0.05) {
        // Hides the base class's Frames, so every wait in these tests also delivers HTTP answers.
        // Polling comes first, so the frame that follows already sees the answer.
        for (int i = 0; i < n; ++i) {
            Services::Http().Poll();
            ScreenFixture::Frames(1, dt_sec);
        }
    }
    InputField& Field(PopupCoupon& p) {
        return *p.node()->Find("pop_coupon/tf_code")->GetComponent<InputField>();
    }
    // The button's opacity is how the popup shows that it is waiting: kBusyAlpha while asking, 1
    // otherwise.
    float OkAlpha(PopupCoupon& p) {
        return p.node()->Find("pop_coupon/btn_ok")->GetComponent<CanvasGroup>()->alpha;
    }
    // Types the code and taps OK, then lets the answer arrive.
    void Enter(PopupCoupon& p, const std::string& code, long status, const std::string& body) {
        Field(p).SetText(code);
        Tap(*p.node(), "pop_coupon/btn_ok");
        // A status of 0 queues no answer, for codes that are refused without a request.
        if (status > 0) fake.Answer(status, body);
        Frames(1);
    }
    int Gems() { return GoldManager::GetInstance().Gem(); }

    test::FakeHttpClient fake;
    test::FakeNotificationService notify;
};

TEST_F(PopupCouponTest, ACodePaysItsGemsThenShowsUsedAndOthersSayWhyNot) {
    PopupCoupon* p = PopupCoupon::Create();
    ASSERT_NE(p, nullptr);
    Frames(6);
    // Typed in small letters here and as " FREE " below: both count as the same code, so case and
    // outer spaces do not matter.
    Field(*p).SetText("free");
    Tap(*p->node(), "pop_coupon/btn_ok");
    Tap(*p->node(), "pop_coupon/btn_ok");  // a second tap while asking sends nothing more
    EXPECT_EQ(fake.urls.size(), 1u);
    EXPECT_FLOAT_EQ(OkAlpha(*p), PopupCoupon::kBusyAlpha);
    EXPECT_TRUE(Field(*p).text().empty());
    // The line break after the number must not spoil it.
    fake.Answer(200, "10\n");
    Frames(1);
    EXPECT_EQ(Gems(), 10);
    EXPECT_FLOAT_EQ(OkAlpha(*p), 1);
    // Zero means no message is shown; a paid code shows none.
    EXPECT_EQ(p->ShownMessage(), 0);

    // Only a whole number above zero pays, so "0" and "0.5" both make the code not valid, while a
    // 503 is reported as unreachable. The code a;b is refused before anything is sent; the
    // semicolon separates entries in the stored list of used codes.
    const std::tuple<const char*, long, const char*, int> cases[] = {
        {" FREE ", 200, "10", PopupCoupon::kUsed},    {"nope", 200, "0", PopupCoupon::kNotValid},
        {"half", 200, "0.5", PopupCoupon::kNotValid}, {"down", 503, "", PopupCoupon::kUnreachable},
        {"a;b", 0, "", PopupCoupon::kNotValid},
    };
    for (const auto& [code, status, body, message] : cases) {
        Enter(*p, code, status, body);
        EXPECT_EQ(p->ShownMessage(), message) << code;
        EXPECT_FLOAT_EQ(OkAlpha(*p), 1) << code;
    }
    EXPECT_EQ(Gems(), 10);
    // The message goes after two seconds.
    Frames(41, 0.05);
    // 41 frames of 0.05 seconds make 2.05 seconds, just past the message's two.
    EXPECT_EQ(p->ShownMessage(), 0);
}

TEST_F(PopupCouponTest, ClosedWhileAskingNothingIsPaidOrRecorded) {
    PopupCoupon* p = PopupCoupon::Create();
    Frames(6);
    Field(*p).SetText("FREE");
    p->OnClickOk();
    p->Close();
    // The answer comes after the popup has closed, and must neither pay nor mark the code as used.
    fake.Answer(200, "10");
    Frames(2);
    EXPECT_EQ(Gems(), 0);
    EXPECT_TRUE(CouponManager::IsEnable("FREE"));
    // A code a tapped reminder left is in the field at the next showing, once.
    PopupCoupon::ready_coupon = "LAZYSUNDAY";
    // Shows the popup again and moves the waiting code into its field. The same instance is
    // reused, so p is still valid after Close.
    PopupCoupon::CheckResumed();
    EXPECT_EQ(Field(*p).text(), "LAZYSUNDAY");
    EXPECT_TRUE(PopupCoupon::ready_coupon.empty());
}

TEST_F(PopupCouponTest, TheHintChangesEveryFiveSeconds) {
    PopupCoupon* p = PopupCoupon::Create();
    Frames(1);
    auto* hint = p->node()->Find("pop_coupon/hint")->GetComponent<CouponHint>();
    ASSERT_NE(hint, nullptr);
    std::set<int> seen{hint->Shown()};
    // Each frame lasts a full interval, so every pass gives the hint a chance to change.
    for (int i = 0; i < 30; ++i) {
        Frames(1, CouponHint::kInterval_sec);
        seen.insert(hint->Shown());
        EXPECT_EQ(p->node()->Find("pop_coupon/hint/tf")->GetComponent<Text>()->text,
                  LocalizingManager::GetStr(CouponHint::HintKey(hint->Shown())));
    }
    // The hints may repeat, so the test asks only for more than three different ones, and for none
    // numbered 0.
    EXPECT_GT(seen.size(), 3u);
    EXPECT_EQ(seen.count(0), 0u);
}

TEST_F(PopupCouponTest, TurningRemindersOnPaysTheGiftOnceAndARefusalKeepsThePopup) {
    notify.grant = false;
    PopupReminder* r = PopupReminder::Create();
    ASSERT_NE(r, nullptr);
    Frames(6);
    r->OnClickTurnOn();
    r->OnClickTurnOn();
    EXPECT_EQ(notify.permission_requests, 1);  // the second tap came while asking
    // The refusal arrives with this frame; the popup stays open so the player can try again.
    Frames(1);
    EXPECT_TRUE(r->node()->ActiveInHierarchy());
    EXPECT_EQ(Gems(), 0);
    EXPECT_FALSE(GameData::OptionNotifi());

    notify.grant = true;
    Tap(*r->node(), "pop_reminder/btn_turn_on");
    Frames(1);
    EXPECT_FALSE(r->node()->ActiveInHierarchy());
    EXPECT_EQ(Gems(), PopupReminder::kGiftGems);
    // The mark is switched off once the gift is paid, which is what prevents a second payment.
    EXPECT_FALSE(GameData::IsEnable(PopupReminder::kMarkReminderGift));
    EXPECT_FALSE(notify.pending.empty());

    r = PopupReminder::Create();
    Frames(6);
    // With the gift already taken, the popup no longer shows it, and turning reminders on again
    // leaves the gems unchanged.
    EXPECT_FALSE(r->node()->Find("pop_reminder/gift")->ActiveSelf());
    Tap(*r->node(), "pop_reminder/btn_turn_on");
    Frames(1);
    EXPECT_EQ(Gems(), PopupReminder::kGiftGems);
}

}  // namespace
}  // namespace wobble
