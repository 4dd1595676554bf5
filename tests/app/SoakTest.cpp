// Random play from a seed, as a restless player: a long run that must end clean under the sanitizers
// with its memory flat once it has warmed up, and a save that keeps everything committed through kills
// at random instants. The default suite plays them for seconds; the "soak" label for ten minutes and
// 200 kills (WOBBLE_SOAK_SECONDS, WOBBLE_SOAK_KILLS). A failure names its seed: WOBBLE_SOAK_SEED=N
// replays it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "platform/TextNumbers.h"
#include "tests/support/GameRun.h"
#include "tests/support/RandomPlay.h"

namespace wobble {
namespace {

using Clock = std::chrono::steady_clock;

// A stage-4 player with gold and gems to spend, so random taps reach the upgrades, the shops and the
// prompts; rated already, so the rating prompt does not send taps to a store page.
constexpr const char* kSeed =
    R"({"isClear": 4, "firstName": "Pip", "petName": "Pip", "GoldManager.gold": "1000000",
        "GoldManager.gem": 400, "GoldManager.key": 30, "RateManager.rated": 1,
        "UpgradeManager.data": "ball1=3;sec1=2;quality1=2"})";

// Resident memory of a process in kB, 0 when it cannot be read.
long ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The sanitizer's quarantine keeps freed memory for a while; a small one fills within seconds, so what
// grows after the warm-up is the game's own.
class SmallQuarantine {
public:
    SmallQuarantine() {
        const char* old = std::getenv("ASAN_OPTIONS");
        saved_ = old ? old : "";
        had_ = old != nullptr;
        setenv("ASAN_OPTIONS", (saved_ + (saved_.empty() ? "" : ":") + "quarantine_size_mb=16").c_str(), 1);
    }
    ~SmallQuarantine() {
        if (had_)
            setenv("ASAN_OPTIONS", saved_.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
    }

private:
    std::string saved_;
    bool had_ = false;
};

TEST(Soak, RandomPlayEndsCleanAndItsMemoryStaysFlatAfterTheWarmUp) {
    const long seconds = test::NumberFromEnvironment("WOBBLE_SOAK_SECONDS", 20);
    const std::uint64_t seed = test::SeedFromEnvironment("WOBBLE_SOAK_SEED");
    SCOPED_TRACE("replay with WOBBLE_SOAK_SEED=" + std::to_string(seed));
    const long frames = seconds * 60;
    const test::GameRun game("soak");
    const test::GameArgs args{.frames = static_cast<int>(frames),
                              .scene = "game",
                              .seed = kSeed,
                              .script = test::RandomPlayScript(seed, 0, frames),
                              .fast = false};
    std::unique_ptr<test::ChildProcess> child;
    {
        const SmallQuarantine quarantine;
        child = std::make_unique<test::ChildProcess>(game.CommandLine(args));
    }
    ASSERT_TRUE(child->Running());
    // Real time at 60 frames a second; the first minute (a third of a short run) is the warm-up.
    const double warm_up_sec = std::min(60.0, seconds / 3.0);
    const auto started = Clock::now();
    std::vector<std::pair<double, long>> samples;  // seconds since the start, resident kB
    while (true) {
        const long kb = ResidentKb(child->Pid());
        if (kb == 0) break;  // ended
        const double at = std::chrono::duration<double>(Clock::now() - started).count();
        samples.emplace_back(at, kb);
        if (at > seconds * 4.0 + 60) break;  // far too slow; Wait reports it
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // The sanitizers end the run with an error of their own on any report, leaks at exit included.
    const int exit_code = child->Wait(seconds * 4.0 + 60);
    EXPECT_EQ(exit_code, 0) << game.Log().substr(game.Log().size() > 4000 ? game.Log().size() - 4000 : 0);
    ASSERT_FALSE(samples.empty());
    // Flat: the usual level of the last stretch against the one right after the warm-up. Medians, so a
    // screen that briefly needs more (the ending, a video) does not count; a steady climb does.
    const double end_sec = samples.back().first, window_sec = std::max(2.0, seconds / 6.0);
    auto median_kb = [&samples](double from, double to) {
        std::vector<long> in;
        for (const auto& [at, kb] : samples)
            if (at >= from && at < to) in.push_back(kb);
        if (in.empty()) return 0L;
        std::nth_element(in.begin(), in.begin() + in.size() / 2, in.end());
        return in[in.size() / 2];
    };
    const long after_warm_up_kb = median_kb(warm_up_sec, warm_up_sec + window_sec);
    const long last_kb = median_kb(end_sec - window_sec, end_sec + 1);
    std::string timeline;  // a sample every ten seconds, for the shape of any climb
    for (double next = 0; const auto& [at, kb] : samples)
        if (at >= next) {
            timeline += " " + std::to_string(static_cast<int>(at)) + "s:" + std::to_string(kb / 1024) + "MB";
            next += 10;
        }
    std::printf("soak: seed %llu, %ld s, resident memory %ld kB after the warm-up, %ld kB at the end;%s\n",
                static_cast<unsigned long long>(seed), seconds, after_warm_up_kb, last_kb, timeline.c_str());
    ASSERT_GT(after_warm_up_kb, 0) << "the run ended within its warm-up";
    EXPECT_LE(last_kb, after_warm_up_kb + std::max(16L * 1024, after_warm_up_kb / 10))
        << "resident memory " << after_warm_up_kb << " kB after the warm-up, " << last_kb << " kB at the end";
}

// Counters that only ever grow while the game is played; a smaller value after a kill is progress lost.
std::map<std::string, double> Progress(const PreferencesStore& store) {
    std::map<std::string, double> out;
    for (const char* metric : {"GoldEarned", "Food", "Wash", "Escape", "Attend", "CanNormal", "CanPremium",
                               "Upgrade", "Fever", "Ad", "BestScore", "Shop", "KeyEarned"}) {
        const std::string key = std::string("ach_v_") + metric;
        out[key] = ParseDouble(store.GetString(key, "0")).value_or(0);
    }
    for (const char* key : {"fever_count", "count_escape2", "attend-total"}) out[key] = store.GetInt(key);
    return out;
}

// Whether the store found its file damaged and moved it aside. A kill before the folder was made
// leaves none.
bool MovedAside(const std::string& data) {
    std::error_code no_folder;
    for (const auto& entry : std::filesystem::directory_iterator(data, no_folder))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    return false;
}

TEST(Soak, TheSaveKeepsEverythingCommittedThroughKillsAtRandomInstants) {
    const long kills = test::NumberFromEnvironment("WOBBLE_SOAK_KILLS", 5);
    const std::uint64_t seed = test::SeedFromEnvironment("WOBBLE_SOAK_SEED");
    SCOPED_TRACE("replay with WOBBLE_SOAK_SEED=" + std::to_string(seed));
    std::mt19937_64 rng(seed);
    const test::GameRun game("soak-kills");
    std::map<std::string, double> before;
    std::size_t log_seen = 0;
    // The player's stage is seeded again when a kill came before the seed was written, or a random tap
    // reset the game.
    bool stage_missing = true;
    for (long round = 0; round <= kills; ++round) {
        SCOPED_TRACE("start " + std::to_string(round));
        const bool last = round == kills;
        // Back to back, so a kill lands among many writes; the last start plays to its end.
        const test::GameArgs args{.frames = last ? 300 : 100000,
                                  .scene = "game",
                                  .seed = stage_missing ? kSeed : "",
                                  .script = test::RandomPlayScript(seed + round, 0, last ? 300 : 6000)};
        test::ChildProcess child(game.CommandLine(args));
        ASSERT_TRUE(child.Running());
        if (last) {
            ASSERT_EQ(child.Wait(120), 0);
        } else {
            // From the store's opening to a few seconds of play.
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 4000));
            child.Kill(SIGKILL);
            child.Wait(10);
        }
        ASSERT_FALSE(MovedAside(game.data)) << "the save was found damaged";
        auto store = game.Store();
        ASSERT_TRUE(store);
        const std::string log = game.Log();
        // A random tap may reset the game from the options: then the counters start again.
        stage_missing = !store->HasKey("isClear");
        const bool reset = log.find("the game was reset", log_seen) != std::string::npos || stage_missing;
        log_seen = log.size();
        const auto now = Progress(*store);
        if (!reset) {
            for (const auto& [key, value] : before) EXPECT_GE(now.at(key), value) << key;
        }
        before = now;
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace wobble
