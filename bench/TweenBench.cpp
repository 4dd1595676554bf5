/*
 * Times one fixed 1/60 s frame step while 500 endless tweens run, once for plain moves and once
 * for sequences. Each benchmark resets the shared World, points Tweens at its own local loop and
 * builds the nodes before timing starts. Items processed counts tweens, so the rate reads as tween
 * updates per second.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/FrameLoop.h"
#include "platform/scene/World.h"
#include "platform/tween/Tween.h"

namespace wobble {
namespace {

constexpr int kTweens = 500;

// One frame step with 500 endless yoyo moves running, one per node.
void BM_TweenStep500Moves(benchmark::State& state) {
    World::Get().Reset();
    FrameLoop loop;
    Tweens::UseLoop(loop);
    for (int i = 0; i < kTweens; ++i) {
        Node* node = World::Get().SceneRoot().CreateChild("n");
        // Durations run from 0.5 s (i = 0) to 0.999 s (i = 499), so the moves don't all turn round
        // on the same step.
        Tweens::MoveTo(node, {100, static_cast<float>(i)}, 0.5f + i * 0.001f, Ease::OutBack)
            .SetLoops(-1, LoopType::Yoyo);
    }
    for (auto _ : state) loop.Step(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * kTweens);
    // Clears the endless tweens while the local loop and their nodes still exist.
    Tweens::Reset();
    World::Get().Reset();
}
BENCHMARK(BM_TweenStep500Moves);

// The same with 500 three-step sequences (move, scale, callback) looping endlessly.
void BM_TweenStep500Sequences(benchmark::State& state) {
    World::Get().Reset();
    FrameLoop loop;
    Tweens::UseLoop(loop);
    int calls = 0;
    for (int i = 0; i < kTweens; ++i) {
        Node* node = World::Get().SceneRoot().CreateChild("n");
        // Each pass lasts 0.3 + 0.2 = 0.5 s, about 30 steps, and the equal lengths bring all the
        // callbacks due together.
        Tweens::Sequence(node->Handle())
            .Append(Tweens::MoveTo(node, {100, 0}, 0.3f, Ease::OutQuad))
            .Append(Tweens::ScaleTo(node, 1.2f, 0.2f, Ease::InOutSine))
            .AppendCallback([&calls] { ++calls; })
            .SetLoops(-1, LoopType::Restart);
    }
    for (auto _ : state) loop.Step(1.0 / 60);
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * kTweens);
    // The callbacks hold a reference to the local calls, so the sequences must go before it does.
    Tweens::Reset();
    World::Get().Reset();
}
BENCHMARK(BM_TweenStep500Sequences);

}  // namespace
}  // namespace wobble
