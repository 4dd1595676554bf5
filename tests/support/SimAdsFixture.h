#pragma once
// A real screen world with the desktop ad network answering from a scenario, its requests written to a
// fresh ads.jsonl, and the ads' managers reset before and after.
#include <memory>
#include <string>

#include "platform/SimAdNetwork.h"
#include "platform/SimScenario.h"
#include "tests/support/ScreenFixture.h"

namespace wobble::test {

class SimAdsFixture : public ScreenFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Reads the scenario and installs a headless network that answers from it.
    void Start(const std::string& scenario_json, bool headless = true);
    // The ads' start-up chain, stepped until it is done and the first loads have answered.
    void StartAds();
    // Steps sec seconds of frames.
    void Seconds(double sec, double dt_sec = 0.05);
    // Lines of ads.jsonl with this event, of this format when one is given.
    int Count(const std::string& event, const std::string& format = "") const;

    SimScenario sim;
    std::unique_ptr<SimAdNetwork> ads;
    std::string jsonl;
};

}  // namespace wobble::test
