#include <benchmark/benchmark.h>

#include "platform/Event.h"

// Raising an event with a few listeners, as the wallet does on every change.
static void BM_EventInvoke(benchmark::State& state) {
    wobble::Event<> ev;
    int hits = 0;
    std::vector<wobble::Connection> keep;
    for (int i = 0; i < state.range(0); ++i) keep.push_back(ev.Add([&] { ++hits; }));
    for (auto _ : state) ev.Invoke();
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_EventInvoke)->Arg(1)->Arg(8);
