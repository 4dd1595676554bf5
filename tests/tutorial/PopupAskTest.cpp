// The shared yes/no dialog: its half-second guard belongs to one showing, the back key answers nothing,
// and a dialog opened again from inside a callback keeps its new caller's callbacks.
#include "tutorial/PopupAsk.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/Button.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

class PopupAskTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        PrepareAnalytics();
        PopupAsk::Register();
    }
    PopupAsk* Ask(int& yes, int& no) {
        PopupAsk* ask = PopupAsk::Create();
        EXPECT_NE(ask, nullptr);
        ask->OnClickYes = [&yes] { ++yes; };
        ask->OnClickNo = [&no] { ++no; };
        return ask;
    }
    void TapButton(PopupAsk* ask, bool yes) {
        Tap(*ask->node(), yes ? "pop_ask/btn_ask_yes" : "pop_ask/btn_ask_no");
    }
    bool Logged(const std::string& name) {
        return std::count(analytics.events.begin(), analytics.events.end(), name) == 1;
    }
};

TEST_F(PopupAskTest, TapsInTheFirstHalfSecondDoNothingThenYesAnswersOnce) {
    int yes = 0, no = 0;
    PopupAsk* ask = Ask(yes, no);
    ask->need = 1000;
    Frames(4);  // 0.2 s
    TapButton(ask, true);
    TapButton(ask, false);
    EXPECT_EQ(yes + no, 0);
    EXPECT_TRUE(ask->node()->ActiveSelf());
    Frames(8);
    ASSERT_TRUE(ask->ButtonsUnlocked());
    TapButton(ask, true);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(no, 0);
    EXPECT_TRUE(ask->result);
    EXPECT_FALSE(ask->node()->ActiveSelf());
    EXPECT_TRUE(Logged("PopAsk-1000-yes"));
    EXPECT_EQ(ask->need, 0);
}

TEST_F(PopupAskTest, TheBackKeyAnswersNothingAndALaterShowingNeverRunsAnEarlierCallback) {
    int yes = 0, no = 0;
    PopupAsk* ask = Ask(yes, no);
    ask->need = 7;
    Frames(12);
    ask->OnBackPressed();
    EXPECT_FALSE(ask->node()->ActiveSelf());
    EXPECT_TRUE(Logged("PopAsk-7-no"));
    PopupAsk* again = PopupAsk::Create();  // a caller that sets no callbacks
    Frames(12);
    TapButton(again, false);
    EXPECT_EQ(yes + no, 0);
    // RequireAnswer holds for one showing only.
    again = PopupAsk::Create();
    again->RequireAnswer();
    again->OnBackPressed();
    EXPECT_TRUE(again->node()->ActiveSelf());
    again->Close();
    again = PopupAsk::Create();
    again->OnBackPressed();
    EXPECT_FALSE(again->node()->ActiveSelf());
}

TEST_F(PopupAskTest, ADialogOpenedAgainFromItsOwnCallbackKeepsItsNewYes) {
    int second_yes = 0;
    PopupAsk* ask = PopupAsk::Create();
    ask->OnClickNo = [&second_yes] {
        PopupAsk* next = PopupAsk::Create();
        next->OnClickYes = [&second_yes] { ++second_yes; };
    };
    Frames(12);
    TapButton(ask, false);
    ASSERT_TRUE(ask->node()->ActiveSelf());  // the same dialog, showing the new question
    EXPECT_FALSE(ask->ButtonsUnlocked());
    Frames(12);
    TapButton(ask, true);
    EXPECT_EQ(second_yes, 1);
}

TEST_F(PopupAskTest, AnEarlierShowingsTimerNeverUnlocksALaterOneEarly) {
    PopupAsk* ask = PopupAsk::Create();
    Frames(6);  // 0.3 s into the first showing
    ask->Close();
    ask = PopupAsk::Create();
    Frames(5);  // the first showing's 0.5 s have passed, the second's have not
    EXPECT_FALSE(ask->ButtonsUnlocked());
    Frames(6);
    EXPECT_TRUE(ask->ButtonsUnlocked());
}

TEST(PopAskEventName, NumbersArePlainDecimalsWithoutAFraction) {
    EXPECT_EQ(PopAskEventName(1000, "-yes"), "PopAsk-1000-yes");
    EXPECT_EQ(PopAskEventName(10000000), "PopAsk-10000000");
    EXPECT_EQ(PopAskEventName(1234.0), "PopAsk-1234");
}

}  // namespace
}  // namespace wobble
