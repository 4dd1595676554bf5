/*
 * Plays vibration requests on one SDL rumble device, preferring a haptic device over a game
 * controller. Each request passes through Available, which drops a detached controller and rescans
 * while nothing is open; Scan then fills one of the two handles and Vibrate plays on whichever is
 * set.
 */
#include "platform/SdlVibration.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/Log.h"

namespace wobble {

// At most one of haptic and pad is set: a scan starts only when both are null, and it tries
// controllers only if no haptic device was kept.
struct SdlVibration::Impl {
    bool sdl_ok = false;
    SDL_Haptic* haptic = nullptr;
    SDL_GameController* pad = nullptr;
    bool scanned = false;
    bool warned = false;  // a failing motor is reported once, not on every tap
    Uint64 last_scan_ms = 0;

    // Nulling the handles makes a second call harmless and lets Available scan again.
    void Close() {
        if (haptic) SDL_HapticClose(haptic);
        if (pad) SDL_GameControllerClose(pad);
        haptic = nullptr;
        pad = nullptr;
    }

    void Scan() {
        scanned = true;
        last_scan_ms = SDL_GetTicks64();
        for (int i = 0; i < SDL_NumHaptics() && !haptic; ++i) {
            SDL_Haptic* h = SDL_HapticOpen(i);
            // SDL wants SDL_HapticRumbleInit before any SDL_HapticRumblePlay. A device that opens
            // but fails either test is closed again below.
            if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
                haptic = h;
                Log::Info("vibration",
                          std::string("rumble on ") + (SDL_HapticName(i) ? SDL_HapticName(i) : "?"));
            } else if (h) {
                SDL_HapticClose(h);
            }
        }
        for (int i = 0; i < SDL_NumJoysticks() && !haptic && !pad; ++i) {
            if (!SDL_IsGameController(i)) continue;
            SDL_GameController* c = SDL_GameControllerOpen(i);
            if (c && SDL_GameControllerHasRumble(c) == SDL_TRUE) {
                pad = c;
                const char* name = SDL_GameControllerName(c);
                Log::Info("vibration", std::string("rumble on controller ") + (name ? name : "?"));
            } else if (c) {
                SDL_GameControllerClose(c);
            }
        }
    }
};

SdlVibration::SdlVibration() : impl_(std::make_unique<Impl>()) {
    impl_->sdl_ok = SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) == 0;
    if (!impl_->sdl_ok) Log::Info("vibration", std::string("no haptic support (") + SDL_GetError() + ")");
}

SdlVibration::~SdlVibration() {
    impl_->Close();
    // SDL counts subsystem starts, so this quit must pair with a start that succeeded, and it
    // comes after the handles are closed.
    if (impl_->sdl_ok) SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER);
}

bool SdlVibration::Available() {
    if (!impl_->sdl_ok) return false;
    // Only controllers are checked for removal; an open haptic device is kept until destruction.
    if (impl_->pad && SDL_GameControllerGetAttached(impl_->pad) != SDL_TRUE) {
        Log::Info("vibration", "controller detached");
        impl_->Close();
    }
    // Devices come and go; look again now and then rather than on every request.
    if (!impl_->haptic && !impl_->pad && (!impl_->scanned || SDL_GetTicks64() - impl_->last_scan_ms >= 2000))
        impl_->Scan();
    return impl_->haptic || impl_->pad;
}

void SdlVibration::Vibrate(int duration_ms, int amplitude) {
    if (!Available()) return;
    // Zero or negative input still gives the weakest, shortest pulse, and a duration over 10000 ms
    // is cut to that.
    const int amp = std::clamp(amplitude, 1, 255);
    const auto ms = static_cast<Uint32>(std::clamp(duration_ms, 1, 10000));
    int rc = 0;
    if (impl_->haptic) {
        rc = SDL_HapticRumblePlay(impl_->haptic, static_cast<float>(amp) / 255.0f, ms);
    } else {
        // 257 stretches 1..255 over the 16-bit range: 255 * 257 = 65535, full strength.
        const auto strength = static_cast<Uint16>(amp * 257);
        rc = SDL_GameControllerRumble(impl_->pad, strength, strength, ms);
    }
    if (rc != 0 && !impl_->warned) {
        impl_->warned = true;
        Log::Warn("vibration", std::string("rumble failed: ") + SDL_GetError());
    }
}

}  // namespace wobble
