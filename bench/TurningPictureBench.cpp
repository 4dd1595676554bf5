// The cost of a big turning picture on the headless software renderer: the fever round's 720-unit rays
// drawn turned a little further every frame, against the same picture drawn upright (an unscaled copy of
// its exact-size raster) and turned the renderer's reference way (its whole texture stretched through
// SDL's own triangles, nearest texel, stair-stepped edges), each timed in the same loop so the machine's
// load weighs on all of them alike. Allocations are counted at the malloc level.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "platform/Assets.h"
#include "platform/DesktopWindow.h"
#include "platform/render/SdlRenderContext.h"

namespace wobble::bench {
namespace {

struct Canvas {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    ~Canvas() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (target) SDL_FreeSurface(target);
    }
};

double Median(std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One frame's draw of the rays over a cleared canvas, in milliseconds.
template <typename Draw>
double TimeDraw(SDL_Renderer* renderer, SdlRenderContext& ctx, Draw&& draw) {
    SDL_SetRenderDrawColor(renderer, 40, 60, 90, 255);
    SDL_RenderClear(renderer);
    ctx.BeginFrame(1);
    const auto t0 = std::chrono::steady_clock::now();
    draw();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_TurningRays(benchmark::State& state) {
    Assets::SetDir(FindAssetsDir());
    Canvas canvas;
    if (!canvas.renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    const std::string kRays = "art/fever/rays_soft.svg";  // as an Image holds its sprite
    SdlRenderContext fast(canvas.renderer, FontSet{}, 1);
    SdlRenderContext reference(canvas.renderer, FontSet{}, 1);
    reference.SetReferenceDrawing(true);
    const Vec2 min{-360, -360}, size{720, 720};
    float degrees = 0;
    auto turned = [&] { return Affine::TRS({0, 150}, degrees, {1, 1}); };
    // A round's first second: every raster the draws need is made by then.
    for (int i = 0; i < 60; ++i) {
        degrees -= 0.2f;
        TimeDraw(canvas.renderer, fast,
                 [&] { fast.DrawSvg(kRays, turned(), min, size, Color{}, FillMethod::None, 1); });
        TimeDraw(canvas.renderer, fast, [&] {
            fast.DrawSvg(kRays, Affine::TRS({0, 150}, 0, {1, 1}), min, size, Color{}, FillMethod::None, 1);
        });
        TimeDraw(canvas.renderer, reference,
                 [&] { reference.DrawSvg(kRays, turned(), min, size, Color{}, FillMethod::None, 1); });
    }
    std::vector<double> turning, upright, stretched;
    for (auto* v : {&turning, &upright, &stretched})
        v->reserve(static_cast<std::size_t>(state.max_iterations));
    long allocations = 0;
    if (const char* trace = std::getenv("WOBBLE_ALLOC_TRACE")) TraceNextAllocations(std::atoi(trace));
    for (auto _ : state) {
        degrees -= 0.2f;  // the rays' clip: a turn in 30 s, at 60 frames a second
        const long before = AllocationCount();
        turning.push_back(TimeDraw(canvas.renderer, fast, [&] {
            fast.DrawSvg(kRays, turned(), min, size, Color{}, FillMethod::None, 1);
        }));
        allocations += AllocationCount() - before;
        upright.push_back(TimeDraw(canvas.renderer, fast, [&] {
            fast.DrawSvg(kRays, Affine::TRS({0, 150}, 0, {1, 1}), min, size, Color{}, FillMethod::None, 1);
        }));
        stretched.push_back(TimeDraw(canvas.renderer, reference, [&] {
            reference.DrawSvg(kRays, turned(), min, size, Color{}, FillMethod::None, 1);
        }));
    }
    const double n = static_cast<double>(turning.size());
    const double t = Median(turning), u = Median(upright), r = Median(stretched);
    state.counters["turning_ms_p50"] = t;
    state.counters["upright_ms_p50"] = u;
    state.counters["stretched_ms_p50"] = r;
    state.counters["x_upright"] = u > 0 ? t / u : 0;
    state.counters["x_stretched"] = r > 0 ? t / r : 0;
    state.counters["turning_allocs_per_frame"] = n > 0 ? static_cast<double>(allocations) / n : 0;
}
BENCHMARK(BM_TurningRays)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
}  // namespace wobble::bench
