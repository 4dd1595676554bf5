// Whole runs of wobble-roo as a child process beside the minimal SDL program run the same way:
// start to the first frame presented, and the peak resident memory of a 30 s scripted run on the
// upgrade screen.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/ChildRun.h"
#include "bench/GameHarness.h"

namespace wobble::bench {
namespace {

constexpr const char* kMarker = "first frame presented";

std::string Game() {
    return ProgramDir() + "/../app/wobble-roo";
}
std::string Minimal() {
    return ProgramDir() + "/minimal_sdl";
}

std::string FreshDir(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("wobble-bench-" + std::to_string(getpid())) / name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    return dir.string();
}

// A first launch (empty save) to the splash's first frame.
void BM_StartToFirstSplashFrame(benchmark::State& state) {
    double game_ms = 0, minimal_ms = 0;
    for (auto _ : state) {
        const std::string data = FreshDir("start");
        const ChildResult game = RunChild({Game(), "--headless", "--fast", "--frames", "1", "--data-dir",
                                           data, "--service-url", "http://127.0.0.1:9"},
                                          kMarker);
        const ChildResult minimal = RunChild({Minimal(), "1"}, kMarker);
        if (!game.ok || game.marker_ms < 0 || !minimal.ok) {
            state.SkipWithError("a program did not run");
            return;
        }
        state.SetIterationTime(game.marker_ms / 1000);
        game_ms += game.marker_ms;
        minimal_ms += minimal.marker_ms;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["game_ms"] = game_ms / n;
    state.counters["minimal_ms"] = minimal_ms / n;
    state.counters["x_minimal"] = minimal_ms > 0 ? game_ms / minimal_ms : 0;
}
BENCHMARK(BM_StartToFirstSplashFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// 30 s of game time (1,800 frames back to back): the upgrade screen opened, upgrades bought through
// their help pages (confetti), more bought every half second.
void BM_PeakRssUpgradeRun(benchmark::State& state) {
    const std::string dir = FreshDir("rss");
    std::ofstream(dir + "/seed.json") << StageTwoSeed();
    std::ostringstream script;
    script << "at 20 tap 204 916\n"
              "at 60 tap 490 325\nat 110 tap 320 798\n"
              "at 140 tap 490 497\nat 190 tap 320 798\n"
              "at 220 tap 490 670\nat 270 tap 320 798\n";
    for (int f = 300; f < 1800; f += 30)
        script << "at " << f << " tap 490 " << (f / 30 % 3 == 0 ? 325 : 497) << "\n";
    std::ofstream(dir + "/run.script") << script.str();
    for (auto _ : state) {
        const ChildResult game =
            RunChild({Game(), "--headless", "--fast", "--frames", "1800", "--scene", "SceneGame",
                      "--data-dir", dir + "/data", "--seed", dir + "/seed.json", "--script",
                      dir + "/run.script", "--service-url", "http://127.0.0.1:9"},
                     kMarker);
        const ChildResult minimal = RunChild({Minimal(), "1800"}, kMarker);
        if (!game.ok || !minimal.ok) {
            state.SkipWithError("a program did not run");
            return;
        }
        state.SetIterationTime(game.wall_ms / 1000);
        state.counters["game_peak_rss_mb"] = game.peak_rss_kb / 1024.0;
        state.counters["minimal_peak_rss_mb"] = minimal.peak_rss_kb / 1024.0;
        state.counters["x_minimal"] =
            minimal.peak_rss_kb > 0 ? static_cast<double>(game.peak_rss_kb) / minimal.peak_rss_kb : 0;
    }
}
BENCHMARK(BM_PeakRssUpgradeRun)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace wobble::bench
