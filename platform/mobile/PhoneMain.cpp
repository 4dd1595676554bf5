// The phone app's entry point (SDL_main, called by SDLActivity on Android and by SDL's app delegate on
// iOS): the same game and boot as the desktop's wobble-roo, with the phone's services behind the
// platform interfaces instead of the desktop stand-ins. No flags: a phone app has no command line.
#include <SDL.h>
#include <SDL_main.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/Boot.h"
#include "app/GameSession.h"
#include "monetisation/ReceiptVerifier.h"
#include "platform/Assets.h"
#include "platform/CurlHttpClient.h"
#include "platform/DesktopWindow.h"
#include "platform/Log.h"
#include "platform/MemoryPreferencesStore.h"
#include "platform/SdlAudioDevice.h"
#include "platform/Services.h"
#include "platform/SqlitePreferencesStore.h"
#include "platform/mobile/MainThreadQueue.h"
#include "platform/mobile/PhonePlatform.h"
#include "platform/scene/World.h"

using namespace wobble;

int main(int, char**) {
    // The canvas is portrait; the phone keeps it so.
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    // Android's back key is the game's (the exit question); without the hint SDL also ends the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    char* pref = SDL_GetPrefPath("WobbleRoo", "wobble-roo");
    const std::string data_dir = pref ? pref : "";
    SDL_free(pref);
    Log::Open(data_dir.empty() ? "" : (std::filesystem::path(data_dir) / "wobble.log").string());
    Log::Info("app", "starting on a phone; data folder " + data_dir);

    std::string error;
    std::unique_ptr<PreferencesStore> store =
        data_dir.empty() ? nullptr : SqlitePreferencesStore::Open(data_dir, &error);
    if (!store) {
        Log::Error("prefs", "cannot keep a save file (" + error + "); this run saves nothing");
        auto memory = std::make_unique<MemoryPreferencesStore>();
        memory->SetSaveProblem(error);
        store = std::move(memory);
    }

    SystemClock clock;
    FrameLoop loop;
    PhonePlatform phone = OpenPhonePlatform();
    CurlHttpClientOptions http_options;
    http_options.ca_bundle_path = phone.ca_bundle_path;
    CurlHttpClient http(http_options);
    ReceiptVerifier::platform_signature = phone.receipt_check;

    ServiceSet set;
    set.prefs = store.get();
    set.loop = &loop;
    set.clock = &clock;
    set.http = &http;
    set.analytics = phone.analytics.get();
    set.ads = phone.ads.get();
    set.browser = phone.browser.get();
    set.share = phone.share.get();
    set.store = phone.store.get();
    set.notifications = phone.notifications.get();
    set.apps = phone.apps.get();
    set.quit = phone.quit.get();
    set.vibration = phone.vibration.get();
    set.settings.data_dir = data_dir;
    set.settings.service_url = WOBBLE_PHONE_SERVICE_URL;
    Services::Install(set);

    WindowOptions window_options;
    window_options.assets_dir = phone.assets_dir;
    Assets::SetDir(phone.assets_dir);
    auto window = DesktopWindow::Open(window_options, &error);
    if (!window) {
        Log::Error("app", error);
        return 1;
    }
    SdlAudioDevice audio;
    set.audio = &audio;
    Services::Install(set);

    auto session = std::make_unique<GameSession>(*window);
    World::Get().LoadScene(Boot::SceneForName(Boot::DefaultScene()));
    World::Get().EndFrame();

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    // A quit arrives as SDL's quit event (Android); the window then reports the end.
    while (window->PumpEvents(loop)) {
        const auto now = Clock::now();
        if (window->TakeResumed()) last = now;  // the time in the background is not a frame
        const double measured = std::chrono::duration<double>(now - last).count();
        last = now;
        MainThreadQueue::Drain();
        session->RunFrame(http, loop, std::min(measured, 0.25));  // presents with vsync: the display paces it
        session->EndFrame();
    }
    Log::Info("app", "stopped after " + std::to_string(loop.FrameCount()) + " frames");
    session.reset();
    ReceiptVerifier::platform_signature = nullptr;
    Services::Install(ServiceSet{});
    Log::Close();
    return 0;
}
