/*
 * Runs the real game on a headless window inside the calling process, advancing 1/60 s per
 * Frame(). The constructor seeds an in-memory save, installs the services, opens the window, then
 * boots and loads the scene; if the window fails it stops there, so check Ok() before calling
 * Frame(). World, Input and Services are reached through static calls, so harnesses alive together
 * would share them.
 */
#include "bench/GameHarness.h"

#include "app/Boot.h"
#include "platform/Assets.h"
#include "platform/DesktopWindow.h"
#include "platform/Log.h"
#include "platform/MemoryPreferencesStore.h"
#include "platform/PreferencesSeed.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/EngineComponents.h"
#include "services/ButtonFeedback.h"
#include "services/SoundManager.h"

namespace wobble::bench {

// Members are destroyed in reverse order: boot and window go before the loop, clock and store
// above them.
struct GameHarness::Impl {
    MemoryPreferencesStore store;
    SystemClock clock;
    FrameLoop loop;
    ServiceSet set;
    std::unique_ptr<DesktopWindow> window;
    Boot boot;
    bool booted = false;
};

std::string StageTwoSeed() {
    return R"({"isClear": 2, "firstName": "Pip", "petName": "Pip",
               "UpgradeManager.data": "ball1=3;sec1=2;quality1=1", "GoldManager.gold": "1000000"})";
}

GameHarness::GameHarness(const std::string& scene, const std::string& seed_json)
    : impl_(std::make_unique<Impl>()) {
    Impl& im = *impl_;
    Log::SetQuiet(true);
    std::string error;
    ApplyPreferencesSeed(seed_json, im.store, &error);
    // The set holds raw pointers into Impl, so the destructor installs an empty set before impl_
    // is freed.
    im.set.prefs = &im.store;
    im.set.loop = &im.loop;
    im.set.clock = &im.clock;
    im.set.settings.service_url = "http://127.0.0.1:9";
    Services::Install(im.set);
    WindowOptions options;
    options.headless = true;
    options.assets_dir = FindAssetsDir();
    Assets::SetDir(options.assets_dir);
    im.window = DesktopWindow::Open(options, &error);
    if (!im.window) return;
    // Seeded before boot and scene loading, so runs start from the same random state.
    Random::Seed(20261223);
    RegisterEngineComponents();
    SoundManager::InstallLinks();
    SoundManager::GetInstance();
    ButtonSfx::Install();
    ButtonHaptic::Create();
    im.boot.Start();
    im.booted = true;
    World::Get().LoadScene(scene);
    World::Get().EndFrame();
}

GameHarness::~GameHarness() {
    Impl& im = *impl_;
    World::Get().Reset();
    SoundManager::DestroyInstance();
    Button::on_any_press = nullptr;
    Button::on_any_release = nullptr;
    // False when the window never opened, as Boot::Start() was not reached.
    if (im.booted) im.boot.Stop();
    im.window.reset();
    Services::Install(ServiceSet{});
}

bool GameHarness::Ok() const {
    return impl_->window != nullptr;
}

void GameHarness::Frame() {
    Impl& im = *impl_;
    im.window->PumpEvents(im.loop);
    Input::Get().BeginFrame();
    im.loop.Step(1.0 / 60);
    // A paused loop leaves the world still, but the frame is drawn and presented anyway.
    if (!im.loop.Paused()) World::Get().Update(im.loop.DeltaTime());
    im.window->Render();
    Input::Get().EndFrame();
    World::Get().EndFrame();
}

namespace {
// Moves the origin to the centre and flips y: on a 640 x 1136 canvas, (410, 650) becomes (90,
// -82).
Vec2 CanvasToWorld(Vec2 p) {
    return {p.x - World::kCanvasWidth / 2, World::kCanvasHeight / 2 - p.y};
}
}  // namespace

void GameHarness::Press(Vec2 canvas_px) {
    Input::Get().PointerDown(0, CanvasToWorld(canvas_px));
}

void GameHarness::Release(Vec2 canvas_px) {
    Input::Get().PointerUp(0, CanvasToWorld(canvas_px));
}

bool GameHarness::SaveScreenshot(const std::string& path) {
    std::string error;
    return impl_->window->SaveScreenshot(path, &error);
}

}  // namespace wobble::bench
