// The ads as a headless run plays them from a scenario: consent refused and passed on, the opening ad on
// the title, the ad removal's quick start, and the x2 button paying a watched rewarded ad.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "platform/SqlitePreferencesStore.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

struct AdsPlay {
    std::string dir, data;
    std::vector<nlohmann::json> ads;  // ads.jsonl, line by line
    std::string log;

    // "event" or "event/format" of every line, in order.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const auto& j : ads)
            out.push_back(j.value("event", "") + (j.contains("format") ? "/" + j.value("format", "") : ""));
        return out;
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& e : Events()) n += e == what;
        return n;
    }
    // Where the first line of this kind is, or -1.
    int First(const std::string& what) const {
        const auto events = Events();
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i] == what) return static_cast<int>(i);
        return -1;
    }
};

AdsPlay Play(const std::string& label, const std::string& seed, const std::string& scenario, int frames,
             const std::string& scene = "", const std::string& script = "") {
    const test::GameRun game(label);
    EXPECT_EQ(game.Play({.frames = frames,
                         .scene = scene,
                         .seed = seed,
                         .script = script,
                         .sim = scenario,
                         .max_wall_sec = 180}),
              0);
    AdsPlay run;
    run.dir = game.dir;
    run.data = game.data;
    std::istringstream in(game.DataFile("ads.jsonl"));
    for (std::string line; std::getline(in, line);)
        run.ads.push_back(nlohmann::json::parse(line, nullptr, false));
    run.log = game.Log();
    return run;
}

TEST(AdsRun, ARefusedConsentIsPassedOnAndTheOpeningAdShowsOnTheTitle) {
    const AdsPlay run = Play(
        "ads-refuse", "{}",
        R"({"ads": {"consent": {"status": "required", "form": "refuse"}, "opening": {"load": "ok"}}})", 600);
    std::string error;
    auto store = SqlitePreferencesStore::Open(run.data, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->GetInt("gdpr_consent_status", -1), 0);
    ASSERT_GE(run.First("consent_answer"), 0);
    for (const auto& j : run.ads) {
        if (j.value("event", "") == "mediation_consent") {
            EXPECT_FALSE(j.value("value", true)) << j.dump();
        }
        if (j.value("event", "") == "load") {
            EXPECT_FALSE(j.value("personalised", true)) << j.dump();
        }
    }
    EXPECT_EQ(run.Count("mediation_consent"), 2);
    // Consent, then the SDK, then the loads, then the opening ad once the title is up.
    EXPECT_LT(run.First("mediation_consent"), run.First("initialize"));
    EXPECT_LT(run.First("initialized"), run.First("load/opening"));
    for (const char* format : {"load/interstitial", "load/rewarded", "load/banner"})
        EXPECT_GE(run.First(format), 0) << format;
    EXPECT_EQ(run.Count("show/opening"), 1);
    EXPECT_EQ(run.Count("closed/opening"), 1);
    EXPECT_NE(run.log.find("loaded SceneTitle"), std::string::npos);
}

TEST(AdsRun, WithTheAdRemovalNoForcedAdLoadsAndTheSplashEndsAtOnce) {
    // 200 frames of 1/60 s: the splash's ten-second bar would still be running.
    const AdsPlay run = Play("ads-removed", R"({"ad_removed": 1})",
                             R"({"ads": {"consent": {"status": "required", "form": "refuse"}}})", 200);
    EXPECT_NE(run.log.find("loaded SceneTitle"), std::string::npos);
    for (const char* format : {"banner_create/banner", "load/banner", "load/interstitial", "load/opening"})
        EXPECT_EQ(run.Count(format), 0) << format;
    EXPECT_EQ(run.Count("load/rewarded"), 1);
}

TEST(AdsRun, TheX2ButtonPaysAWatchedRewardedAdWithFiveMinutesOfBoost) {
    const std::string seed =
        R"({"isClear": 4, "firstName": "Pip", "petName": "Pip", "UpgradeManager.data": "ball1=3"})";
    const AdsPlay run = Play("ads-x2", seed, R"({"ads": {"rewarded": {"show": "ok"}}})", 900, "game",
                             "at 200 tap @UI/btn_ad2x\n");
    EXPECT_EQ(run.Count("reward/rewarded"), 1);
    ASSERT_GE(run.First("closed/rewarded"), 0);
    const auto paid_at = run.ads[run.First("reward/rewarded")].value("time", std::int64_t{0});
    std::string error;
    auto store = SqlitePreferencesStore::Open(run.data, &error);
    ASSERT_TRUE(store) << error;
    const std::int64_t end = std::stoll(store->GetString("AD2xManager.endtime_ad2x", "0"));
    EXPECT_NEAR(static_cast<double>(end - paid_at), 300000.0, 2000) << "five minutes from the reward";
}

}  // namespace
}  // namespace wobble
