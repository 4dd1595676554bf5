// wobble-picture: rasterises one SVG into a PNG or JPEG file of a given size (the service's pictures).
// usage: wobble-picture IN.svg OUT.png|OUT.jpg WIDTH HEIGHT
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: wobble-picture IN.svg OUT.png|OUT.jpg WIDTH HEIGHT\n");
        return 2;
    }
    const std::string out = argv[2];
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "wobble-picture: the size must be positive\n");
        return 2;
    }
    SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
    SDL_Surface* art = in ? IMG_LoadSizedSVG_RW(in, w, h) : nullptr;
    if (in) SDL_RWclose(in);
    if (!art) {
        std::fprintf(stderr, "wobble-picture: cannot rasterise %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    const bool jpeg = out.ends_with(".jpg");
    int rc;
    if (jpeg) {
        // JPEG has no alpha: the picture goes onto white.
        SDL_Surface* flat = SDL_CreateRGBSurfaceWithFormat(0, art->w, art->h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(flat, nullptr, SDL_MapRGB(flat->format, 255, 255, 255));
        SDL_SetSurfaceBlendMode(art, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(art, nullptr, flat, nullptr);
        rc = IMG_SaveJPG(flat, out.c_str(), 88);
        SDL_FreeSurface(flat);
    } else {
        rc = IMG_SavePNG(art, out.c_str());
    }
    SDL_FreeSurface(art);
    if (rc != 0) {
        std::fprintf(stderr, "wobble-picture: cannot write %s: %s\n", out.c_str(), IMG_GetError());
        return 1;
    }
    return 0;
}
