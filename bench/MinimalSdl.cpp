/*
 * Draws a fixed sprite load with plain SDL calls and times it as a reference. The constructor
 * returns at the first step that fails, leaving later pointers null, so Ok() must hold before
 * Frame() is called. ReferenceFrameMs() builds its own instance, warms it up and times it.
 */
#include "bench/MinimalSdl.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace wobble::bench {

MinimalSdl::MinimalSdl() {
    // Beside a running game (same process) SDL is already up and stays the game's to close.
    owns_sdl_ = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (owns_sdl_) {
        // SDL picks its video driver during SDL_Init, so the hint has to come first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    }
    window_ = SDL_CreateWindow("minimal", 0, 0, 640, 1136, SDL_WINDOW_HIDDEN);
    if (!window_) return;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return;
    // A soft-edged disc, like a coin icon.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 48, 48, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    auto* px = static_cast<Uint32*>(s->pixels);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const float d = std::hypot(x - 23.5f, y - 23.5f);
            // Opaque up to 22 pixels from the centre, clear from 23: pixel (23, 1) lies about
            // 22.51 away and gets alpha 126.
            const auto a = static_cast<Uint32>(std::clamp(23.0f - d, 0.0f, 1.0f) * 255);
            px[y * s->pitch / 4 + x] = (a << 24) | 0xF2B233u;
        }
    sprite_ = SDL_CreateTextureFromSurface(renderer_, s);
    // The texture has its own copy of the pixels.
    SDL_FreeSurface(s);
    if (sprite_) SDL_SetTextureBlendMode(sprite_, SDL_BLENDMODE_BLEND);
}

MinimalSdl::~MinimalSdl() {
    // The texture goes first, since destroying a renderer also frees its textures.
    if (sprite_) SDL_DestroyTexture(sprite_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (owns_sdl_) SDL_Quit();
}

void MinimalSdl::Frame() {
    ++frame_;
    SDL_SetRenderDrawColor(renderer_, 0xFF, 0xF6, 0xE0, 255);
    SDL_RenderClear(renderer_);
    for (int i = 0; i < kSprites; ++i) {
        // Twenty columns, with y cycling through 40 pixels: in frame 1, sprite 45 sits at x 158, y
        // 120 + 36 = 156.
        const SDL_Rect r{(i % 20) * 30 + 8, (i / 20) * 40 + 40 + static_cast<int>((frame_ + i * 7) % 40), 48,
                         48};
        SDL_RenderCopy(renderer_, sprite_, nullptr, &r);
    }
    SDL_RenderPresent(renderer_);
}

double ReferenceFrameMs() {
    const double ms = [] {
        MinimalSdl sdl;
        if (!sdl.Ok()) return 0.0;
        for (int i = 0; i < 30; ++i) sdl.Frame();
        std::vector<double> times;
        for (int i = 0; i < 300; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            sdl.Frame();
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        // Only the middle element needs its sorted place: index 150 of 300, the upper of the two
        // middle times.
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    }();
    return ms;
}

}  // namespace wobble::bench
