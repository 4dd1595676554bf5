// Frame cost of a busy scene on the headless software renderer at 640 x 1136: 500 sprites moving and
// 50 text labels changing every frame (and each half alone). Reports time per frame and heap allocations per
// frame.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/AllocationCounter.h"
#include "platform/Assets.h"
#include "platform/DesktopWindow.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/scene/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace wobble {
namespace {

// Updates the moving sprites and the changing labels like a busy game screen.
class Churn : public Component {
public:
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override {
        t += dt_sec;
        ++frame;
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            Node* n = sprites[i];
            n->rotation = static_cast<float>((frame + i) % 360);
            n->position.y = base_y[i] + static_cast<float>((frame + i * 7) % 40) - 20;
        }
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // A counter rolling up: the text differs every frame.
            buffer.assign("Gold ");
            buffer.append(std::to_string(1000 + frame * 7 + i * 13));
            labels[i]->text.assign(buffer);
        }
    }
    std::vector<Node*> sprites;
    std::vector<float> base_y;
    std::vector<Text*> labels;
    std::string buffer;
    double t = 0;
    long frame = 0;
};

void BM_FrameBusyScene(benchmark::State& state) {
    Log::SetQuiet(true);
    WindowOptions options;
    options.headless = true;
    options.assets_dir = FindAssetsDir();
    Assets::SetDir(options.assets_dir);
    std::string error;
    auto window = DesktopWindow::Open(options, &error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    World& world = World::Get();
    world.Reset();
    Node& root = world.SceneRoot();
    auto* churn = root.AddComponent<Churn>();
    const char* pictures[] = {"art/ui/coin.svg", "art/ui/gem.svg", "art/ui/key.svg"};
    for (int i = 0; i < state.range(0); ++i) {
        Node* n = root.CreateChild("sprite");
        n->position = {static_cast<float>(i % 20) * 30 - 285, static_cast<float>(i / 20) * 40 - 500};
        n->size = {48, 48};
        n->AddComponent<Image>()->sprite = pictures[i % 3];
        churn->sprites.push_back(n);
        churn->base_y.push_back(n->position.y);
    }
    for (int i = 0; i < state.range(1); ++i) {
        Node* n = root.CreateChild("label");
        n->position = {static_cast<float>(i % 5) * 120 - 240, 520.0f - static_cast<float>(i / 5) * 40};
        n->size = {120, 36};
        auto* t = n->AddComponent<Text>();
        t->style.size = 22;
        t->style.color = Color::FromHex("#5A3E2B");
        churn->labels.push_back(t);
    }
    FrameLoop loop;
    // Warm the caches so the steady state is measured.
    for (int i = 0; i < 30; ++i) {
        world.Update(1.0f / 60);
        window->Render();
    }
    long allocations = 0;
    for (auto _ : state) {
        const long before = bench::AllocationCount();
        loop.Step(1.0 / 60);
        world.Update(1.0f / 60);
        window->Render();
        world.EndFrame();
        allocations += bench::AllocationCount() - before;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    world.Reset();
}
BENCHMARK(BM_FrameBusyScene)
    ->Args({500, 50})
    ->Args({500, 0})
    ->Args({0, 50})
    ->ArgNames({"sprites", "labels"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace wobble
