// wobble-roo: parses the command line, builds the platform services and runs the frame loop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "app/AppOptions.h"
#include "app/Boot.h"
#include "app/GameSession.h"
#include "monetisation/AdMobManager.h"
#include "monetisation/IAPManager.h"
#include "platform/AnalyticsService.h"
#include "platform/Assets.h"
#include "platform/Browser.h"
#include "platform/CurlHttpClient.h"
#include "platform/DesktopWindow.h"
#include "platform/Log.h"
#include "platform/MemoryPreferencesStore.h"
#include "platform/NotificationDesktop.h"
#include "platform/PreferencesSeed.h"
#include "platform/Random.h"
#include "platform/SdlAudioDevice.h"
#include "platform/SdlVibration.h"
#include "platform/Services.h"
#include "platform/ShareSheet.h"
#include "platform/SimAdNetwork.h"
#include "platform/SimStore.h"
#include "platform/SqlitePreferencesStore.h"
#include "platform/scene/InputScript.h"
#include "platform/scene/World.h"

using namespace wobble;

namespace {

std::string DefaultDataDir() {
    // SDL's per-user folder, without starting SDL's video just for this.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base = xdg && *xdg ? std::filesystem::path(xdg)
                                 : home      ? std::filesystem::path(home) / ".local" / "share"
                                             : std::filesystem::temp_directory_path();
    return (base / "WobbleRoo" / "wobble-roo").string();
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto parsed = ParseAppOptions(argc, argv, &error);
    if (!parsed) {
        std::fprintf(stderr, "wobble-roo: %s\n%s", error.c_str(), AppUsage().c_str());
        return 2;
    }
    AppOptions options = *parsed;
    if (options.help) {
        std::printf("%s", AppUsage().c_str());
        return 0;
    }
    if (options.headless && options.fixed_dt_sec == 0) options.fixed_dt_sec = 1.0 / 60;

    const std::string data_dir = options.data_dir.empty() ? DefaultDataDir() : options.data_dir;
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    if (ec)
        std::fprintf(stderr, "wobble-roo: cannot create the data folder %s: %s\n", data_dir.c_str(),
                     ec.message().c_str());
    Log::Open((std::filesystem::path(data_dir) / "wobble.log").string());
    Log::Info("app", "starting; data folder " + data_dir);

    // The store: the SQLite file, or memory only when the folder cannot hold one.
    std::unique_ptr<PreferencesStore> store = SqlitePreferencesStore::Open(data_dir, &error);
    if (!store) {
        Log::Error("prefs", "cannot keep a save file (" + error + "); this run saves nothing");
        auto memory = std::make_unique<MemoryPreferencesStore>();
        memory->SetSaveProblem(error);
        store = std::move(memory);
    }
    if (!options.seed_file.empty()) {
        std::string text;
        if (!Assets::ReadText(options.seed_file, &text)) {
            std::fprintf(stderr, "wobble-roo: cannot read the seed file %s\n", options.seed_file.c_str());
            return 2;
        }
        std::string seed_error;
        if (!ApplyPreferencesSeed(text, *store, &seed_error)) {
            std::fprintf(stderr, "wobble-roo: seed file %s: %s\n", options.seed_file.c_str(),
                         seed_error.c_str());
            return 2;
        }
        if (!seed_error.empty()) Log::Warn("seed", seed_error);
    }

    SimScenario sim;
    if (!options.sim_file.empty()) {
        std::string sim_error;
        if (!SimScenario::Load(options.sim_file, &sim, &sim_error)) {
            std::fprintf(stderr, "wobble-roo: scenario %s: %s\n", options.sim_file.c_str(), sim_error.c_str());
            return 2;
        }
    }

    SystemClock clock(options.clock_offset_ms);
    if (options.clock_offset_ms != 0)
        Log::Info("app", "device clock moved by " + std::to_string(options.clock_offset_ms) + " ms");
    FrameLoop loop;
    CurlHttpClient http;
    JsonlAnalyticsService analytics((std::filesystem::path(data_dir) / "analytics.jsonl").string(), loop,
                                    clock);
    // Headless runs open nothing; every link is still checked and recorded.
    DesktopBrowser browser((std::filesystem::path(data_dir) / "urls.jsonl").string(), loop, clock,
                           options.headless ? DesktopBrowser::Opener() : OpenUrlWithSdl);
    // The store: wobble-service behind the game's own purchase sheet; a headless run without a scenario
    // stays offline, like a phone without a store.
    std::unique_ptr<StoreService> purchases;
    if (!options.headless || sim.Loaded()) {
        purchases = std::make_unique<SimStore>(options.service_url,
                                               (std::filesystem::path(data_dir) / "store.jsonl").string(),
                                               http, loop, clock, sim);
    } else {
        purchases = std::make_unique<OfflineStore>();
    }
    // The share sheet answers from the scenario: a window shares by default, a headless run stays offline.
    DesktopShareSheet share((std::filesystem::path(data_dir) / "share.jsonl").string(), loop, clock, sim,
                            CopyToClipboardWithSdl,
                            options.headless ? DesktopShareSheet::kCancelled : DesktopShareSheet::kShared);
    // A window gets the desktop ad network (friendly unless a scenario says otherwise); a headless run
    // only with a scenario, else it stays offline.
    std::unique_ptr<SimAdNetwork> ads;
    if (!options.headless || sim.Loaded())
        ads = std::make_unique<SimAdNetwork>((std::filesystem::path(data_dir) / "ads.jsonl").string(), loop,
                                             clock, sim, options.headless);
    // Scheduled reminders live in notifications.json; a window shows a due one on the desktop where it can,
    // headless only logs it.
    DesktopNotificationService::Options notify_options;
    notify_options.path = (std::filesystem::path(data_dir) / "notifications.json").string();
    notify_options.grant_by_default = !options.headless;
    notify_options.tapped_id = options.tap_notification;
    if (!options.headless) notify_options.show = ShowWithNotifySend;
    DesktopNotificationService notifications(notify_options, loop, clock, sim);
    DesktopInstalledApps installed_apps(sim);
    DesktopQuit quit;
    ServiceSet set;
    set.apps = &installed_apps;
    set.store = purchases.get();
    set.ads = ads.get();
    set.quit = &quit;
    set.notifications = &notifications;
    set.prefs = store.get();
    set.browser = &browser;
    set.share = &share;
    set.sim = &sim;
    set.loop = &loop;
    set.clock = &clock;
    set.http = &http;
    set.analytics = &analytics;
    set.settings.service_url = options.service_url;
    set.settings.data_dir = data_dir;
    Services::Install(set);

    WindowOptions window_options;
    window_options.headless = options.headless;
    window_options.assets_dir = FindAssetsDir();
    Assets::SetDir(window_options.assets_dir);
    if (window_options.assets_dir.empty()) Log::Error("app", "no assets folder found next to the program");
    auto window = DesktopWindow::Open(window_options, &error);
    if (!window) {
        std::fprintf(stderr, "wobble-roo: %s\n", error.c_str());
        return 1;
    }

    // Sound and vibration open after the window: a headless window selects SDL's dummy audio driver.
    SdlAudioDevice audio;
    SdlVibration vibration;
    set.audio = &audio;
    set.vibration = &vibration;
    Services::Install(set);

    InputScript script;
    if (!options.script_file.empty()) {
        std::string text;
        if (!Assets::ReadText(options.script_file, &text)) {
            std::fprintf(stderr, "wobble-roo: cannot read the script %s\n", options.script_file.c_str());
            return 2;
        }
        if (!script.Parse(text, &error)) {
            std::fprintf(stderr, "wobble-roo: script %s: %s\n", options.script_file.c_str(), error.c_str());
            return 2;
        }
    }

    // Headless runs draw the same random numbers every time, so a script replays the same game.
    if (options.headless) Random::Seed(20261223);
    auto session = std::make_unique<GameSession>(*window);
    const std::string first_scene =
        Boot::SceneForName(options.scene.empty() ? Boot::DefaultScene() : options.scene);
    if (!World::Get().HasScene(first_scene)) {
        std::fprintf(stderr, "wobble-roo: no scene named \"%s\"\n", first_scene.c_str());
        return 2;
    }
    World::Get().LoadScene(first_scene);
    World::Get().EndFrame();
    // The splash starts the ads itself; a run that starts elsewhere gets them as well.
    if (first_scene != "SceneSplash" && first_scene != "splash") {
        AdMobManager::StartUp(nullptr);
        IAPManager::Init();  // and the store, so orders still open are delivered
    }

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start;
    int exit_code = 0;
    for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        if (!window->PumpEvents(loop) || quit.Requested()) break;
        if (!script.Feed(frame, loop, &error)) {
            // A script that names a button which is not there has lost its way: stop and say where.
            std::fprintf(stderr, "wobble-roo: script %s: %s\n", options.script_file.c_str(), error.c_str());
            Log::Error("script", error);
            exit_code = 3;
            break;
        }
        const auto now = Clock::now();
        if (window->TakeResumed()) last = now;  // the time in the background is not a frame
        const double measured = std::chrono::duration<double>(now - last).count();
        last = now;
        session->RunFrame(http, loop, options.fixed_dt_sec > 0 ? options.fixed_dt_sec : std::min(measured, 0.25));
        for (const auto& shot : options.screenshots) {
            if (shot.frame != frame) continue;
            if (!window->SaveScreenshot(shot.path, &error))
                Log::Error("app", "screenshot " + shot.path + " failed: " + error);
        }
        session->EndFrame();
        if (options.headless && !options.fast) {
            // Headless frames keep real time, like a phone at 60 frames a second, so the game clock
            // and the server agree.
            std::this_thread::sleep_until(start +
                                          std::chrono::duration<double>((frame + 1) * options.fixed_dt_sec));
        } else if (!options.headless && options.fixed_dt_sec == 0) {
            std::this_thread::sleep_until(now + std::chrono::microseconds(15000));
        }
    }
    Log::Info("app", "stopped after " + std::to_string(loop.FrameCount()) + " frames");
    session.reset();
    Services::Install(ServiceSet{});
    Log::Close();
    return exit_code;
}
