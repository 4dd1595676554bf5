// wobble-videos: films the chick's loops for the escape ending at build time and encodes them as MP4.
//
//   wobble-videos ASSETS_DIR OUT_DIR
//
// Each loop is a scene template (assets/prefabs/Videos/<name>.json: a backdrop and the chick's own rig
// with their clips) drawn by the game's renderer into a 256 x 112 picture frame by frame, then encoded
// with FFmpeg's libraries into OUT_DIR/<name>.mp4. Clips whose label plays once start again when they
// end, so every loop keeps moving. The same art always gives the same files.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/Assets.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/SdlRenderContext.h"
#include "platform/scene/Template.h"
#include "platform/ui/EngineComponents.h"
#include "tools/videos/VideoEncoder.h"

using namespace wobble;

namespace {

constexpr int kWidth = 256, kHeight = 112, kFps = 30;

struct Loop {
    const char* name;
    int frames;  // a whole number of every clip's cycle, so the end meets the start
};
// Riding through the factory, dancing, waving a flag, napping.
constexpr Loop kLoops[] = {
    {"ending2_chick1_a16", 48},
    {"ending2_chick2_a16", 60},
    {"ending2_chick3_a16", 60},
    {"ending2_chick4_a16", 90},
};

void Step(Node& root, float dt) {
    std::vector<ClipPlayer*> players;
    root.GetComponentsInChildren(players);
    for (ClipPlayer* p : players) {
        if (!p->IsPlaying() && !p->CurrentLabel().empty()) p->Play(p->CurrentLabel());
        p->Update(dt);
    }
}

bool Film(const Loop& loop, const std::string& out_dir, SDL_Renderer* renderer, SDL_Surface* target,
          SdlRenderContext& ctx) {
    auto root = Templates::Instantiate(std::string("Prefabs/Videos/") + loop.name);
    if (!root) {
        std::fprintf(stderr, "wobble-videos: no template Prefabs/Videos/%s\n", loop.name);
        return false;
    }
    // The canvas's origin is its centre; the picture is its top-left 256 x 112 pixels.
    root->position = {-(640 - kWidth) / 2.0f, (1136 - kHeight) / 2.0f};
    root->size = {kWidth, kHeight};
    root->MakeRoot();
    root->SetActive(true);
    const std::string path = (std::filesystem::path(out_dir) / (std::string(loop.name) + ".mp4")).string();
    videos::VideoEncoder encoder;
    std::string error;
    if (!encoder.Open(path, kWidth, kHeight, kFps, &error)) {
        std::fprintf(stderr, "wobble-videos: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int f = 0; f < loop.frames; ++f) {
        if (f > 0) Step(*root, 1.0f / kFps);
        SDL_SetRenderDrawColor(renderer, 0xFF, 0xF6, 0xE0, 255);
        SDL_RenderClear(renderer);
        ctx.BeginFrame(1.0f);
        SceneRenderer::DrawNode(*root, Affine{}, 1, ctx);
        SDL_RenderFlush(renderer);
        SDL_LockSurface(target);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(rgba.data() + static_cast<std::size_t>(y) * kWidth * 4,
                        static_cast<const std::uint8_t*>(target->pixels) + y * target->pitch, kWidth * 4);
        SDL_UnlockSurface(target);
        // WOBBLE_VIDEO_STILLS=DIR keeps every tenth frame as PNG, for looking at the art.
        if (const char* stills = std::getenv("WOBBLE_VIDEO_STILLS"); stills && f % 10 == 0) {
            const std::string png = std::string(stills) + "/" + loop.name + "_" + std::to_string(f) + ".png";
            IMG_SavePNG(target, png.c_str());
        }
        if (!encoder.Add(rgba.data(), &error)) {
            std::fprintf(stderr, "wobble-videos: %s: %s\n", path.c_str(), error.c_str());
            return false;
        }
    }
    if (!encoder.Finish(&error)) {
        std::fprintf(stderr, "wobble-videos: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wobble-videos ASSETS_DIR OUT_DIR\n");
        return 2;
    }
    Assets::SetDir(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(argv[2], ec);
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "wobble-videos: SDL: %s\n", SDL_GetError());
        return 1;
    }
    RegisterEngineComponents();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "wobble-videos: no software renderer: %s\n", SDL_GetError());
        return 1;
    }
    int failures = 0;
    {
        SdlRenderContext ctx(renderer, FontSet::Find(argv[1]), 1.0f);
        for (const Loop& loop : kLoops) failures += Film(loop, argv[2], renderer, target, ctx) ? 0 : 1;
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    SDL_Quit();
    return failures == 0 ? 0 : 1;
}
