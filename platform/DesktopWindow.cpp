/*
 * Runs the game's window on SDL. Open builds the window, the renderer, usually an off-screen
 * canvas of fixed size, and the drawing context. After that, PumpEvents turns queued SDL events
 * into Input calls and pause or focus changes on the loop, and Render draws the World and shows
 * it. Render also stores where the canvas landed in the window, and pointer positions are
 * converted with that rectangle, so they follow the last frame drawn.
 */
#include "platform/DesktopWindow.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>

#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/SdlRenderContext.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"

namespace wobble {

namespace {
constexpr int kCanvasW = 640, kCanvasH = 1136;
}

struct DesktopWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // Stays null when direct is set; SDL takes a null render target to mean the window, so Render
    // and SaveScreenshot pass it either way.
    SDL_Texture* canvas = nullptr;
    // A headless window is exactly the canvas and never resizes: frames are drawn straight into it,
    // saving a full-screen copy a frame and the canvas's memory.
    bool direct = false;
    std::unique_ptr<SdlRenderContext> ctx;
    SDL_Rect viewport{0, 0, kCanvasW, kCanvasH};  // where the canvas lands in the window, in pixels
    // Set on return from the background or from being minimised, and cleared by TakeResumed.
    bool resumed = false;
    bool mouse_down = false;
    bool presented = false;

    void Present() {
        SDL_RenderPresent(renderer);
        if (!presented) {
            presented = true;
            // The start-up benchmark times the launch up to this line.
            Log::Info("render", "first frame presented");
        }
    }

    // Also runs when Open gives up halfway, hence the null checks. The context goes first, while
    // the renderer it was built on still exists, then the canvas before its renderer, because
    // destroying a renderer frees its textures too. The libraries shut down last.
    ~Impl() {
        ctx.reset();
        if (canvas) SDL_DestroyTexture(canvas);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }

    // Window pixels (SDL reports mouse events in window points) to world coordinates.
    Vec2 ToWorld(float wx, float wy) const {
        // Goes from points to pixels, then to canvas units, then to a world with its origin at the
        // canvas centre and y pointing up. With a 320 x 568 point window on a 640 x 1136 pixel
        // display, a click at (160, 284) becomes pixel (320, 568) and world (0, 0), while (0, 0)
        // becomes (-320, 568). Points on the letterbox bars give positions beyond the canvas
        // edges.
        int ww = 0, wh = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(renderer, &pw, &ph);
        const float sx = ww > 0 ? static_cast<float>(pw) / ww : 1,
                    sy = wh > 0 ? static_cast<float>(ph) / wh : 1;
        const float px = wx * sx, py = wy * sy;
        // A tiny window can round the viewport down to zero size; the max keeps the division
        // valid.
        const float cx = (px - viewport.x) * kCanvasW / std::max(1, viewport.w);
        const float cy = (py - viewport.y) * kCanvasH / std::max(1, viewport.h);
        return {cx - kCanvasW / 2.0f, kCanvasH / 2.0f - cy};
    }
    // SDL gives finger positions as fractions of the window, 0 to 1, so they are scaled to points
    // first and ToWorld does the rest.
    Vec2 TouchToWorld(float nx, float ny) const {
        int pw = 0, ph = 0;
        SDL_GetRendererOutputSize(renderer, &pw, &ph);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        return ToWorld(nx * ww, ny * wh);
    }
};

// Tries the program's folder, then one and two levels above it, and takes the first whose assets
// folder contains fonts. The error_code overloads make an unreadable candidate count as absent
// instead of throwing.
std::string FindAssetsDir() {
    namespace fs = std::filesystem;
    char* base = SDL_GetBasePath();
    fs::path exe_dir = base ? fs::path(base) : fs::current_path();
    // SDL's string belongs to the caller and the path has already copied it; SDL_free accepts
    // null.
    SDL_free(base);
    for (const fs::path& candidate :
         {exe_dir / "assets", exe_dir / ".." / "assets", exe_dir / ".." / ".." / "assets"}) {
        std::error_code ec;
        if (fs::is_directory(candidate / "fonts", ec)) return fs::weakly_canonical(candidate, ec).string();
    }
    return "";
}

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowOptions& options, std::string* error) {
    // The drivers are chosen during initialisation, so these hints have to be set before SDL_Init.
    if (options.headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("no display available (") + SDL_GetError() + "); run with --headless";
        return nullptr;
    }
    // From here on, an early return destroys self, and Impl's destructor releases whatever was
    // created so far.
    std::unique_ptr<DesktopWindow> self(new DesktopWindow());
    self->impl_ = std::make_unique<Impl>();
    Impl& im = *self->impl_;
    TTF_Init();
    IMG_Init(IMG_INIT_PNG);
    const Uint32 flags =
        options.headless ? SDL_WINDOW_HIDDEN : (SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // Half the canvas fits a laptop screen; the canvas is scaled and letterboxed into any size.
    im.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 options.headless ? kCanvasW : kCanvasW / 2 + 40,
                                 options.headless ? kCanvasH : kCanvasH / 2 + 60, flags);
    if (!im.window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    const Uint32 renderer_flags =
        options.headless ? SDL_RENDERER_SOFTWARE : (SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    im.renderer = SDL_CreateRenderer(im.window, -1, renderer_flags | SDL_RENDERER_TARGETTEXTURE);
    // Without a usable accelerated renderer the window still opens with the software one, which is
    // requested without vsync.
    if (!im.renderer)
        im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!im.renderer) {
        if (error) *error = std::string("cannot create a renderer: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads this hint when a texture is created, so it must come before the canvas for the
    // scaled copy to be smooth.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RendererInfo info{};
    int out_w = 0, out_h = 0;
    // The calls in this chain fill info, out_w and out_h before they are tested. If a condition
    // fails, the canvas path below is used, which copes with any output size.
    im.direct = options.headless && SDL_GetRendererInfo(im.renderer, &info) == 0 &&
                (info.flags & SDL_RENDERER_SOFTWARE) != 0 &&
                SDL_GetRendererOutputSize(im.renderer, &out_w, &out_h) == 0 && out_w == kCanvasW &&
                out_h == kCanvasH;
    if (!im.direct) {
        im.canvas = SDL_CreateTexture(im.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      kCanvasW, kCanvasH);
        if (!im.canvas) {
            if (error) *error = std::string("cannot create the canvas: ") + SDL_GetError();
            return nullptr;
        }
        // The copy to the window replaces pixels, so alpha left in the canvas cannot mix with what
        // lies beneath.
        SDL_SetTextureBlendMode(im.canvas, SDL_BLENDMODE_NONE);
    }
    im.ctx = std::make_unique<SdlRenderContext>(im.renderer, FontSet::Find(options.assets_dir), 1.0f);
    // The format must match the surface really drawn into: the window's own when direct, otherwise
    // the canvas's.
    im.ctx->SetTargetFormat(im.direct ? SDL_GetWindowPixelFormat(im.window)
                                      : Uint32{SDL_PIXELFORMAT_ARGB8888});
    // A value starting with 1 turns this on; unset, empty or 0 leaves it off.
    if (const char* reference = SDL_getenv("WOBBLE_REFERENCE_DRAW"); reference && *reference == '1') {
        im.ctx->SetReferenceDrawing(true);
        SceneRenderer::SetReferenceDrawing(true);
    }
    // SDL can start with text input already on; it stays off until SetTextInput asks for it.
    SDL_StopTextInput();
    return self;
}

DesktopWindow::~DesktopWindow() = default;

RenderContext& DesktopWindow::Context() {
    return *impl_->ctx;
}

void DesktopWindow::SetTextLanguage(const std::string& code) {
    impl_->ctx->SetLanguage(code);
}

void DesktopWindow::SetTextInput(bool active) {
    if (active)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

// Empties the whole queue even after a quit event, so input that arrived with it is still
// delivered.
bool DesktopWindow::PumpEvents(FrameLoop& loop) {
    Impl& im = *impl_;
    Input& input = Input::Get();
    SDL_Event e;
    bool running = true;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                running = false;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                loop.SetPaused(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                im.resumed = true;
                loop.SetPaused(false);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) loop.SetPaused(true);
                // SDL also sends this event when a maximised window returns to normal size, so
                // only a paused loop counts as resumed.
                if (e.window.event == SDL_WINDOWEVENT_RESTORED && loop.Paused()) {
                    im.resumed = true;
                    loop.SetPaused(false);
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) loop.SetFocused(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) loop.SetFocused(false);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    im.mouse_down = true;
                    input.PointerDown(0, im.ToWorld(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION: {
                const Vec2 p = im.ToWorld(e.motion.x, e.motion.y);
                // Hovering is not reported; moves count only while the left button is held.
                if (im.mouse_down) input.PointerMove(0, p);
                break;
            }
            case SDL_MOUSEBUTTONUP:
                // A release without a press seen here is ignored, so Input gets no unmatched up
                // from the mouse.
                if (e.button.button == SDL_BUTTON_LEFT && im.mouse_down) {
                    im.mouse_down = false;
                    input.PointerUp(0, im.ToWorld(e.button.x, e.button.y));
                }
                break;
            case SDL_FINGERDOWN:
                // The mouse is pointer 0, so finger ids are shifted by one: finger 0 becomes
                // pointer 1.
                input.PointerDown(static_cast<int>(e.tfinger.fingerId) + 1,
                                  im.TouchToWorld(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                input.PointerMove(static_cast<int>(e.tfinger.fingerId) + 1,
                                  im.TouchToWorld(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                input.PointerUp(static_cast<int>(e.tfinger.fingerId) + 1,
                                im.TouchToWorld(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_KEYDOWN:
                // Repeats of a held key are not filtered, so holding Backspace keeps deleting.
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) input.BackKey();
                if (e.key.keysym.sym == SDLK_BACKSPACE) input.Backspace();
                break;
            case SDL_TEXTINPUT:
                input.Text(e.text.text);
                break;
            default:
                break;
        }
    }
    return running;
}

bool DesktopWindow::TakeResumed() {
    const bool r = impl_->resumed;
    impl_->resumed = false;
    return r;
}

void DesktopWindow::Render() {
    Impl& im = *impl_;
    SDL_SetRenderTarget(im.renderer, im.canvas);
    SDL_SetRenderDrawColor(im.renderer, 0xFF, 0xF6, 0xE0, 255);
    SDL_RenderClear(im.renderer);
    im.ctx->BeginFrame(1.0f);
    SceneRenderer::DrawWorld(World::Get(), *im.ctx);
    // Drops a clip rectangle the scene may have left set, so it cannot cut later drawing.
    SDL_RenderSetClipRect(im.renderer, nullptr);
    if (im.direct) {
        im.Present();
        return;
    }
    SDL_SetRenderTarget(im.renderer, nullptr);
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(im.renderer, &ww, &wh);
    // The smaller ratio makes the whole canvas fit. A 1280 x 1136 output gives min(2, 1) = 1, so
    // the viewport is 640 x 1136 at x = 320, with a bar of 320 pixels on each side.
    const float scale = std::min(static_cast<float>(ww) / kCanvasW, static_cast<float>(wh) / kCanvasH);
    im.viewport = {static_cast<int>((ww - kCanvasW * scale) / 2),
                   static_cast<int>((wh - kCanvasH * scale) / 2), static_cast<int>(kCanvasW * scale),
                   static_cast<int>(kCanvasH * scale)};
    // The letterbox bars only where the canvas leaves some (a headless window is exactly the canvas).
    if (im.viewport.x > 0 || im.viewport.y > 0 || im.viewport.w < ww || im.viewport.h < wh) {
        SDL_SetRenderDrawColor(im.renderer, 0x2B, 0x1F, 0x16, 255);
        SDL_RenderClear(im.renderer);
    }
    SDL_RenderCopy(im.renderer, im.canvas, nullptr, &im.viewport);
    im.Present();
}

bool DesktopWindow::SaveScreenshot(const std::string& path, std::string* error) {
    Impl& im = *impl_;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kCanvasW, kCanvasH, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        if (error) *error = SDL_GetError();
        return false;
    }
    // Reads the canvas rather than the window, so the picture is 640 x 1136 without bars whatever
    // the window's size; when direct, the window is the canvas.
    SDL_SetRenderTarget(im.renderer, im.canvas);
    const bool read = SDL_RenderReadPixels(im.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels,
                                           surface->pitch) == 0;
    SDL_SetRenderTarget(im.renderer, nullptr);
    const bool saved = read && IMG_SavePNG(surface, path.c_str()) == 0;
    // The message is fetched before the surface is freed, so that call cannot replace it.
    if (!saved && error) *error = SDL_GetError();
    SDL_FreeSurface(surface);
    return saved;
}

}  // namespace wobble
