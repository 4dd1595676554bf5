// The rating prompt after a fever: "yes" opens the store page and ends it, "no" waits a day and asks
// about the help desk, whose "yes" opens the support page; a refusal dated ahead waits one day only.
#include "services/RateManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/TextNumbers.h"
#include "shell/PopupManager.h"
#include "tests/support/FakeBrowser.h"
#include "tests/support/ScreenFixture.h"
#include "tutorial/AskBonusManager.h"
#include "tutorial/PopupAsk.h"

namespace wobble {
namespace {

// Taken from the manager's own wait, so the tests below follow a change to it. It is a double,
// hence the casts where the clock wants whole milliseconds.
constexpr double kDay = RateManager::kWait_ms;

class RateManagerTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        browser = &fake_browser;
        settings.service_url = "http://127.0.0.1:4321";
        ScreenFixture::SetUp();
        PrepareAnalytics();
        PopupAsk::Register();
    }
    static PopupAsk* Shown() { return PopupAsk::Showing(); }
    // Lets the dialog settle for 12 frames before tapping. The ASSERT leaves only this helper when
    // no dialog shows; the calling test goes on.
    void Answer(bool yes) {
        Frames(12);
        ASSERT_NE(Shown(), nullptr);
        Tap(*Shown()->node(), yes ? "pop_ask/btn_ask_yes" : "pop_ask/btn_ask_no");
        Frames(2);
    }
    // Raises the event and reports whether a dialog came up, then closes it with back so that the
    // next call does not find the old one.
    bool Asks() {
        RateManager::GetInstance().CustomEvent();
        PopupAsk* ask = Shown();
        if (ask) ask->OnBackPressed();
        return ask != nullptr;
    }
    int Count(const std::string& name) {
        return static_cast<int>(std::count(analytics.events.begin(), analytics.events.end(), name));
    }
    test::FakeBrowser fake_browser{loop};
};

TEST_F(RateManagerTest, NoThenYesToTheHelpDeskOpensTheSupportPage) {
    RateManager::GetInstance().CustomEvent();
    ASSERT_NE(Shown(), nullptr);
    EXPECT_TRUE(Shown()->node()->Find("pop_ask/img_stars")->ActiveSelf());
    Answer(false);
    ASSERT_NE(Shown(), nullptr);  // the help-desk question, in the same dialog
    EXPECT_EQ(Shown()->need, AskBonusManager::kHelpDeskNeed);
    EXPECT_FALSE(Shown()->node()->Find("pop_ask/img_stars")->ActiveSelf());
    Answer(true);
    EXPECT_EQ(fake_browser.urls, (std::vector<std::string>{"http://127.0.0.1:4321/support"}));
    EXPECT_EQ(Count("once-rateManager"), 1);
    EXPECT_EQ(Count("rateManager-later"), 1);
    EXPECT_EQ(Count("once-rateManager-later"), 1);
    EXPECT_EQ(Count("PopAsk-1234"), 1);
    EXPECT_EQ(Count("PopAsk-1234-yes"), 1);
    // The refusal time is kept as text. It equals the clock's present time because the frames
    // stepped since the "no" do not move this clock.
    EXPECT_EQ(ParseDouble(prefs->GetString(RateManager::kLater)), static_cast<double>(clock.UtcNowMs()));
}

TEST_F(RateManagerTest, LaterWaitsADayAndARefusalDatedAheadWaitsNoLonger) {
    RateManager::GetInstance().OnLater();
    EXPECT_FALSE(Asks());
    // One second short of a day stays quiet, and the last 1000 ms bring the prompt back, so a wait
    // of exactly one day is enough.
    clock.AdvanceMs(static_cast<std::int64_t>(kDay) - 1000);
    EXPECT_FALSE(Asks());
    clock.AdvanceMs(1000);
    EXPECT_TRUE(Asks());
    // A day later this mark still lies 299 days ahead, so a plain "now minus mark" would stay
    // negative; the prompt has to return all the same.
    prefs->SetString(RateManager::kLater, DoubleToRoundTrip(clock.UtcNowMs() + 300 * kDay));
    EXPECT_FALSE(Asks());
    clock.AdvanceMs(static_cast<std::int64_t>(kDay));
    EXPECT_TRUE(Asks());
    // Text that is no number counts as no refusal, so the prompt comes at once.
    prefs->SetString(RateManager::kLater, "garbled");
    EXPECT_TRUE(Asks());
}

TEST_F(RateManagerTest, YesOpensTheStorePageAndEndsThePromptForGood) {
    RateManager::GetInstance().OnLater();  // the first answer ever takes the one-time event
    // Without this wait the refusal above would still hold the prompt back and Answer would find
    // no dialog.
    clock.AdvanceMs(static_cast<std::int64_t>(kDay));
    RateManager::GetInstance().CustomEvent();
    Answer(true);
    EXPECT_EQ(prefs->GetInt(RateManager::kRated), 1);
    EXPECT_EQ(fake_browser.urls, (std::vector<std::string>{RateManager::StorePageUrl()}));
    EXPECT_TRUE(IsAllowedBrowserUrl(RateManager::StorePageUrl()));
    EXPECT_EQ(Count("rateManager-rate"), 1);
    EXPECT_EQ(Count("once-rateManager-rate"), 0);
    // Thirty days is far beyond the wait, so it is the rated mark that keeps the prompt away.
    clock.AdvanceMs(static_cast<std::int64_t>(30 * kDay));
    EXPECT_FALSE(Asks());
    // Clearing the first mark shows that the second one stops the prompt by itself.
    prefs->SetInt(RateManager::kRated, 0);
    prefs->SetInt(RateManager::kNever, 1);
    EXPECT_FALSE(Asks());
}

}  // namespace
}  // namespace wobble
