#include "platform/DesktopWindow.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <filesystem>

#include "platform/FrameLoop.h"
#include "platform/Log.h"

namespace wobble {

struct DesktopWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;  // the 640 x 1136 canvas, scaled into the window
    TTF_Font* font = nullptr;
    int width = 640, height = 1136;
    bool resumed = false;
    std::vector<std::string> cached_lines;
    std::vector<SDL_Texture*> line_textures;

    ~Impl() {
        for (auto* t : line_textures) SDL_DestroyTexture(t);
        if (font) TTF_CloseFont(font);
        if (target) SDL_DestroyTexture(target);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
};

std::string FindAssetsDir() {
    namespace fs = std::filesystem;
    char* base = SDL_GetBasePath();
    fs::path exe_dir = base ? fs::path(base) : fs::current_path();
    SDL_free(base);
    for (const fs::path& candidate : {exe_dir / "assets", exe_dir / ".." / "assets", exe_dir / ".." / ".." / "assets"}) {
        std::error_code ec;
        if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
    }
    return "";
}

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowOptions& options, std::string* error) {
    if (options.headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("no display available (") + SDL_GetError() + "); run with --headless";
        return nullptr;
    }
    std::unique_ptr<DesktopWindow> self(new DesktopWindow());
    self->impl_ = std::make_unique<Impl>();
    Impl& im = *self->impl_;
    im.width = options.canvas_width;
    im.height = options.canvas_height;
    TTF_Init();
    IMG_Init(IMG_INIT_PNG);
    // Half the canvas fits a laptop screen; the canvas is scaled and letterboxed into whatever size.
    const Uint32 flags = options.headless ? SDL_WINDOW_HIDDEN : (SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    im.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 im.width / 2, im.height / 2, flags);
    if (!im.window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    const Uint32 renderer_flags = options.headless ? SDL_RENDERER_SOFTWARE : (SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    im.renderer = SDL_CreateRenderer(im.window, -1, renderer_flags | SDL_RENDERER_TARGETTEXTURE);
    if (!im.renderer) im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!im.renderer) {
        if (error) *error = std::string("cannot create a renderer: ") + SDL_GetError();
        return nullptr;
    }
    im.target = SDL_CreateTexture(im.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, im.width, im.height);
    if (!options.font_path.empty()) {
        im.font = TTF_OpenFont(options.font_path.c_str(), 34);
        if (!im.font) Log::Warn("window", "cannot open font " + options.font_path + ": " + TTF_GetError());
    }
    return self;
}

DesktopWindow::~DesktopWindow() = default;

bool DesktopWindow::PumpEvents(FrameLoop& loop) {
    SDL_Event e;
    bool running = true;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING: running = false; break;
            case SDL_APP_WILLENTERBACKGROUND: loop.SetPaused(true); break;
            case SDL_APP_DIDENTERFOREGROUND:
                impl_->resumed = true;
                loop.SetPaused(false);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) loop.SetPaused(true);
                if (e.window.event == SDL_WINDOWEVENT_RESTORED && loop.Paused()) {
                    impl_->resumed = true;
                    loop.SetPaused(false);
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) loop.SetFocused(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) loop.SetFocused(false);
                break;
            default: break;
        }
    }
    return running;
}

bool DesktopWindow::TakeResumed() {
    const bool r = impl_->resumed;
    impl_->resumed = false;
    return r;
}

void DesktopWindow::DrawTextLines(const std::vector<std::string>& lines) {
    Impl& im = *impl_;
    if (im.font && lines != im.cached_lines) {
        for (auto* t : im.line_textures) SDL_DestroyTexture(t);
        im.line_textures.clear();
        for (const auto& line : lines) {
            SDL_Surface* s = TTF_RenderUTF8_Blended(im.font, line.empty() ? " " : line.c_str(), SDL_Color{0x5A, 0x3E, 0x2B, 255});
            im.line_textures.push_back(s ? SDL_CreateTextureFromSurface(im.renderer, s) : nullptr);
            if (s) SDL_FreeSurface(s);
        }
        im.cached_lines = lines;
    }
    SDL_SetRenderTarget(im.renderer, im.target);
    SDL_SetRenderDrawColor(im.renderer, 0xFF, 0xF6, 0xE0, 255);
    SDL_RenderClear(im.renderer);
    int y = 80;
    for (auto* t : im.line_textures) {
        if (t) {
            int w = 0, h = 0;
            SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
            SDL_Rect dst{40, y, w, h};
            SDL_RenderCopy(im.renderer, t, nullptr, &dst);
            y += h + 12;
        } else {
            y += 46;
        }
    }
    SDL_SetRenderTarget(im.renderer, nullptr);
    SDL_SetRenderDrawColor(im.renderer, 0, 0, 0, 255);
    SDL_RenderClear(im.renderer);
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(im.renderer, &ww, &wh);
    const float scale = std::min(static_cast<float>(ww) / im.width, static_cast<float>(wh) / im.height);
    SDL_Rect dst{static_cast<int>((ww - im.width * scale) / 2), static_cast<int>((wh - im.height * scale) / 2),
                 static_cast<int>(im.width * scale), static_cast<int>(im.height * scale)};
    SDL_RenderCopy(im.renderer, im.target, nullptr, &dst);
    SDL_RenderPresent(im.renderer);
}

bool DesktopWindow::SaveScreenshot(const std::string& path, std::string* error) {
    Impl& im = *impl_;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, im.width, im.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        if (error) *error = SDL_GetError();
        return false;
    }
    SDL_SetRenderTarget(im.renderer, im.target);
    const bool read = SDL_RenderReadPixels(im.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) == 0;
    SDL_SetRenderTarget(im.renderer, nullptr);
    const bool saved = read && IMG_SavePNG(surface, path.c_str()) == 0;
    if (!saved && error) *error = SDL_GetError();
    SDL_FreeSurface(surface);
    return saved;
}

}  // namespace wobble
