/*
 * Drives DesktopShareSheet with a manual clock and a frame loop stepped by hand, so the test
 * decides when an answer may arrive. Each ShareUrl call is answered through its callback on a
 * later frame, from the scenario's "share" queue or, with an empty scenario, from the default
 * given to the constructor. The JSON lines the sheet writes to its file are then read back and
 * compared with the calls.
 */
#include "platform/ShareSheet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/DeviceClock.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/SimScenario.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    // Parsing throws on a blank or half-written line, so a damaged record fails the test instead
    // of being skipped.
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(DesktopShareSheet, AnswersFromTheScenarioOnALaterFrameAndRecordsEachCall) {
    const std::string dir = test::MakeTempDir("share");
    FrameLoop loop;
    ManualClock clock(1766570000000);
    SimScenario sim;
    std::string why;
    ASSERT_TRUE(SimScenario::Parse(R"({"share": ["cancelled", "maybe", "shared"]})", &sim, &why)) << why;
    std::vector<std::string> copied;
    DesktopShareSheet sheet(
        dir + "/share.jsonl", loop, clock, sim,
        [&](const std::string& text) {
            copied.push_back(text);
            return true;
        },
        DesktopShareSheet::kCancelled);
    // Bools are kept as ints, so the expected list reads 0 for cancelled and 1 for shared.
    std::vector<int> answers;
    Log::SetQuiet(true);
    for (int i = 0; i < 4; ++i)
        sheet.ShareUrl("https://wobbleroo.example/", [&](bool shared) { answers.push_back(shared); });
    Log::SetQuiet(false);
    EXPECT_TRUE(answers.empty()) << "answered inside the call";
    loop.Step(1.0 / 60);
    EXPECT_TRUE(answers.empty()) << "the sheet is up for a moment";
    for (int i = 0; i < 30; ++i) loop.Step(1.0 / 60);
    // Cancelled, an unknown answer read as cancelled, then shared, and the last answer repeats.
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(copied.size(), 4u);
    const auto lines = ReadLines(dir + "/share.jsonl");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["url"], "https://wobbleroo.example/");
    EXPECT_EQ(lines[0]["answer"], "cancelled");
    EXPECT_EQ(lines[1]["answer"], "cancelled");
    EXPECT_EQ(lines[2]["answer"], "shared");
    EXPECT_EQ(lines[2]["copied"], true);
    EXPECT_EQ(lines[2]["time"], 1766570000000);
}

TEST(DesktopShareSheet, WithoutAScenarioTheDefaultAnswers) {
    const std::string dir = test::MakeTempDir("share-default");
    FrameLoop loop;
    ManualClock clock(1766570000000);
    SimScenario none;
    // There is no copy function here, so the record must say copied is false although the answer
    // is shared.
    DesktopShareSheet sheet(dir + "/share.jsonl", loop, clock, none, nullptr, DesktopShareSheet::kShared);
    bool shared = false;
    Log::SetQuiet(true);
    sheet.ShareUrl("https://wobbleroo.example/", [&](bool s) { shared = s; });
    Log::SetQuiet(false);
    for (int i = 0; i < 30; ++i) loop.Step(1.0 / 60);
    EXPECT_TRUE(shared);
    const auto lines = ReadLines(dir + "/share.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["copied"], false);
}

}  // namespace
}  // namespace wobble
