#pragma once
// The yardstick every frame benchmark is compared with: a minimal SDL2 program on the software renderer
// at the canvas size, 500 alpha-blended 48 x 48 sprites moving every frame, presented to a hidden window.
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace wobble::bench {

class MinimalSdl {
public:
    static constexpr int kSprites = 500;
    // Opens SDL's dummy video; Ok() is false when it cannot.
    MinimalSdl();
    ~MinimalSdl();
    MinimalSdl(const MinimalSdl&) = delete;
    MinimalSdl& operator=(const MinimalSdl&) = delete;

    bool Ok() const { return renderer_ && sprite_; }
    void Frame();

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* sprite_ = nullptr;
    long frame_ = 0;
    bool owns_sdl_ = false;
};

// Median milliseconds of one MinimalSdl frame over 300 frames, measured now (0 when SDL cannot open): each
// frame benchmark measures it right after its own frames, so both see the same machine load.
double ReferenceFrameMs();

}  // namespace wobble::bench
