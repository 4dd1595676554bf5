/*
 * Puts a scenario-driven ad network behind the ad_network and scenario hooks for one test, then
 * takes it out again. SetUp picks the log path that Start hands to the network, and StartAds runs
 * the start-up chain against it. Count reads the logged requests back from the file.
 */
#include "tests/support/SimAdsFixture.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "monetisation/AdMobManager.h"
#include "platform/scene/World.h"
#include "tests/support/TestPaths.h"

namespace wobble::test {

void SimAdsFixture::SetUp() {
    ScreenFixture::SetUp();
    World::Get().Reset();
    jsonl = MakeTempDir("ads") + "/ads.jsonl";
}

void SimAdsFixture::TearDown() {
    World::Get().Reset();
    // The hooks are cleared and installed before ads is freed, so none still points at a destroyed
    // network.
    ad_network = nullptr;
    scenario = nullptr;
    Install();
    ads.reset();
    ScreenFixture::TearDown();
}

void SimAdsFixture::Start(const std::string& scenario_json, bool headless) {
    std::string why;
    ASSERT_TRUE(SimScenario::Parse(scenario_json, &sim, &why)) << why;
    ads = std::make_unique<SimAdNetwork>(jsonl, loop, clock, sim, headless);
    ad_network = ads.get();
    scenario = &sim;
    Install();
}

void SimAdsFixture::StartAds() {
    bool done = false;
    AdMobManager::StartUp([&done] { done = true; });
    for (int i = 0; i < 200 && !done; ++i) Frames(1);
    ASSERT_TRUE(done);
    Seconds(1);  // the first loads answer
}

void SimAdsFixture::Seconds(double sec, double dt_sec) {
    // Adding 0.5 rounds to the nearest frame, so 1 s at 0.05 s gives 20 frames even if the
    // division lands just below 20.
    Frames(static_cast<int>(sec / dt_sec + 0.5), dt_sec);
}

int SimAdsFixture::Count(const std::string& event, const std::string& format) const {
    std::ifstream in(jsonl);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("event", "") != event) continue;
        if (format.empty() || j.value("format", "") == format) ++n;
    }
    return n;
}

}  // namespace wobble::test
