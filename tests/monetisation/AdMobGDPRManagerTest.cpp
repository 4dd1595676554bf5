/*
 * Runs the consent step of the start-up against a simulated ad network and checks what it leaves
 * behind: the done callback, the stored answer and the refusals written to the event log. In
 * headless runs the scenario answers the form; in a window the step waits until a button on the
 * card is tapped.
 */
#include "monetisation/AdMobGDPRManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/scene/World.h"
#include "tests/support/SimAdsFixture.h"

namespace wobble {
namespace {

class AdMobGDPRManagerTest : public test::SimAdsFixture {};

TEST_F(AdMobGDPRManagerTest, TheStoredConsentIsThePlayersChoiceAndStartUpAlwaysGoesOn) {
    // A missing key and a stored 0 differ: no answer was given, or the player refused. The status
    // "obtained" only says that there was an answer, so with a refusing form it still stores 0.
    struct Case {
        const char* scenario;
        int stored;  // -1: no key written
        int mediation_false;
    } cases[] = {
        {R"({"ads": {"consent": {"status": "not_required"}}})", 1, 0},
        {R"({"ads": {"consent": {"status": "obtained"}}})", 1, 0},  // answered in an earlier run
        {R"({"ads": {"consent": {"status": "obtained", "form": "refuse"}}})", 0, 2},
        {R"({"ads": {"consent": {"status": "required", "form": "agree"}}})", 1, 0},
        {R"({"ads": {"consent": {"status": "required", "form": "refuse"}}})", 0, 2},
        {R"({"ads": {"consent": {"status": "required", "form": "close"}}})", -1, 0},
        {R"({"ads": {"consent": {"status": "required", "form": "error"}}})", -1, 0},
        {R"({"ads": {"consent": {"update": "error"}}})", -1, 0},
        {R"({"ads": {"network": "offline"}})", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        World::Get().Reset();
        memory_prefs.DeleteAll();
        // The log is a file and outlives the world's reset; lines of the previous case would be
        // counted again.
        std::remove(jsonl.c_str());
        Start(c.scenario);
        int done = 0;
        AdMobGDPRManager::GetInstance().Init([&] { ++done; });
        Seconds(5);
        // Exactly one call, also after an error or offline: none would leave the start-up hanging,
        // two would run its next step twice.
        EXPECT_EQ(done, 1);
        EXPECT_EQ(
            memory_prefs.HasKey("gdpr_consent_status") ? memory_prefs.GetInt("gdpr_consent_status") : -1,
            c.stored);
        EXPECT_LE(Count("consent_form"), 1) << "a closed form is not offered again in the run";
        EXPECT_FALSE(ads->Overlay().ConsentShown());
        // Counts the log lines that hold both texts, so a consent passed on as true is left out.
        int refusals = 0;
        std::ifstream in(jsonl);
        for (std::string line; std::getline(in, line);)
            refusals += line.find("\"mediation_consent\"") != std::string::npos &&
                        line.find("\"value\":false") != std::string::npos;
        EXPECT_EQ(refusals, c.mediation_false) << "a refusal reaches the mediated network as one";
    }
}

TEST_F(AdMobGDPRManagerTest, ThePlayerAnswersOnTheCardInAWindow) {
    Start(R"({"ads": {"consent": {"status": "required"}}})", /*headless=*/false);
    int done = 0;
    AdMobGDPRManager::GetInstance().Init([&] { ++done; });
    Seconds(3);
    ASSERT_TRUE(ads->Overlay().ConsentShown()) << "waits for the player";
    EXPECT_EQ(done, 0);
    Node* consent = ads->Overlay().Root()->Find("consent");
    ASSERT_NE(consent, nullptr);
    Tap(*consent, "pop_consent/btn_refuse");
    Seconds(0.2);
    EXPECT_FALSE(ads->Overlay().ConsentShown());
    EXPECT_EQ(done, 1);
    // The default of -1 keeps a missing key from passing as a refusal.
    EXPECT_EQ(memory_prefs.GetInt("gdpr_consent_status", -1), 0);
}

}  // namespace
}  // namespace wobble
