// Frames of the real game screens on the headless software renderer, each beside the minimal SDL program
// measured in the same process: time per frame (median and 95th percentile), the ratio of the median to
// the minimal program's, and heap allocations per frame counted at the malloc level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/GameHarness.h"
#include "bench/MinimalSdl.h"
#include "platform/scene/World.h"
#include "progression/PopupUpgrade.h"
#include "progression/RewardFx.h"

namespace wobble::bench {
namespace {

// Collects per-frame times and allocations and reports them as counters.
class FrameStats {
public:
    template <typename Fn>
    void Measure(benchmark::State& state, Fn&& frame) {
        if (const char* trace = std::getenv("WOBBLE_ALLOC_TRACE")) TraceNextAllocations(std::atoi(trace));
        times_.reserve(
            static_cast<std::size_t>(state.max_iterations));  // the counting itself allocates nothing
        for (auto _ : state) {
            const long before = AllocationCount();
            const auto t0 = std::chrono::steady_clock::now();
            frame();
            const auto t1 = std::chrono::steady_clock::now();
            const long made = AllocationCount() - before;
            times_.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            allocations_ += made;
            if (made > 0) ++allocating_frames_;
        }
        Report(state);
    }

private:
    void Report(benchmark::State& state) {
        if (times_.empty()) return;
        std::sort(times_.begin(), times_.end());
        const double p50 = times_[times_.size() / 2], p95 = times_[times_.size() * 95 / 100];
        const double ref = ReferenceFrameMs();
        state.counters["ms_p50"] = p50;
        state.counters["ms_p95"] = p95;
        state.counters["minimal_ms"] = ref;
        state.counters["x_minimal"] = ref > 0 ? p50 / ref : 0;
        state.counters["allocs_per_frame"] =
            static_cast<double>(allocations_) / static_cast<double>(times_.size());
        // Share of frames that allocated at all: the rest allocated nothing.
        state.counters["allocating_frames_pct"] =
            100.0 * static_cast<double>(allocating_frames_) / static_cast<double>(times_.size());
    }
    std::vector<double> times_;
    long allocations_ = 0;
    long allocating_frames_ = 0;
};

void BM_MinimalSdlFrame(benchmark::State& state) {
    MinimalSdl sdl;
    if (!sdl.Ok()) {
        state.SkipWithError("no SDL video");
        return;
    }
    for (int i = 0; i < 30; ++i) sdl.Frame();
    FrameStats stats;
    stats.Measure(state, [&] { sdl.Frame(); });
}
BENCHMARK(BM_MinimalSdlFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

// Boots the game screen, runs setup once, warms up for four seconds of frames, then measures step.
template <typename Setup, typename Step>
void MeasureGameScreen(benchmark::State& state, Setup&& setup, Step&& step) {
    GameHarness game("SceneGame", StageTwoSeed());
    if (!game.Ok()) {
        state.SkipWithError("no SDL video");
        return;
    }
    setup(game);
    const char* warm = std::getenv("WOBBLE_BENCH_WARM");
    for (int i = 0, n = warm ? std::atoi(warm) : 1200; i < n; ++i) step(game);
    FrameStats stats;
    stats.Measure(state, [&] { step(game); });
}

// The game screen with nothing touched: the chick idles, the factory runs, production ticks.
void BM_GameScreenIdle(benchmark::State& state) {
    MeasureGameScreen(
        state, [](GameHarness&) {}, [](GameHarness& game) { game.Frame(); });
}
BENCHMARK(BM_GameScreenIdle)->Unit(benchmark::kMillisecond)->Iterations(600);

// A player tapping the chick ten times a second: rising labels and flying cans all the time.
void BM_GameScreenTapping(benchmark::State& state) {
    const Vec2 chick{410, 650};
    long frame = 0;
    MeasureGameScreen(
        state, [](GameHarness&) {},
        [&](GameHarness& game) {
            if (frame % 6 == 0) game.Press(chick);
            if (frame % 6 == 2) game.Release(chick);
            game.Frame();
            ++frame;
        });
}
BENCHMARK(BM_GameScreenTapping)->Unit(benchmark::kMillisecond)->Iterations(600);

// Keeps confetti raining and sends cans to the gold display twice a second.
struct BusyRewards {
    long frame = 0;
    NodeHandle rain;
    void Step() {
        if (!rain.Get())
            if (PopParticle* p = PopParticle::Create()) rain = p->node()->Handle();
        if (frame++ % 30 == 0) FxFlyCan::Play(1000, Vec2{0, -200});
    }
};

// The upgrade screen over the game with confetti raining and cans flying to its gold display.
void BM_UpgradePopupBusy(benchmark::State& state) {
    BusyRewards rewards;
    MeasureGameScreen(
        state,
        [](GameHarness& game) {
            for (int i = 0; i < 30; ++i) game.Frame();
            PopupUpgrade::Create();
        },
        [&](GameHarness& game) {
            rewards.Step();
            game.Frame();
        });
}
BENCHMARK(BM_UpgradePopupBusy)->Unit(benchmark::kMillisecond)->Iterations(600);

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

// Ten minutes of the busy upgrade screen (game time, frames back to back): resident memory after the
// first minute and at the end. Long; runs only with WOBBLE_BENCH_SOAK=1.
void BM_SoakUpgradePopupTenMinutes(benchmark::State& state) {
    GameHarness game("SceneGame", StageTwoSeed());
    if (!game.Ok()) {
        state.SkipWithError("no SDL video");
        return;
    }
    PopupUpgrade::Create();
    for (auto _ : state) {
        BusyRewards rewards;
        long after_minute = 0;
        for (long frame = 0; frame < 36000; ++frame) {
            rewards.Step();
            game.Frame();
            if (frame == 3600) after_minute = ResidentKb();
        }
        const long end = ResidentKb();
        state.counters["rss_mb_after_1min"] = after_minute / 1024.0;
        state.counters["rss_mb_at_10min"] = end / 1024.0;
        state.counters["growth_mb"] = (end - after_minute) / 1024.0;
    }
}

const bool soak_registered = [] {
    const char* soak = std::getenv("WOBBLE_BENCH_SOAK");
    if (soak && *soak == '1')
        benchmark::RegisterBenchmark("BM_SoakUpgradePopupTenMinutes", BM_SoakUpgradePopupTenMinutes)
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    return true;
}();

}  // namespace
}  // namespace wobble::bench
