// The renderer's fast paths (exact-size rasters, unscaled copies, bilinear sampling of turned art,
// skipping what an opaque picture hides) against its reference drawing, where every picture is a whole
// texture stretched over its quad and nothing is skipped: each landed screen must look the same both
// ways, up to the small differences of rasterising at the exact size.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

struct Screen {
    const char* name;
    const char* scene;  // "" for the first launch's splash
    int frame;          // the screenshot's frame
    const char* script;
};

const Screen kScreens[] = {
    {"splash", "", 45, ""},
    {"title", "title", 40, ""},
    {"create", "create", 40, ""},
    {"game", "SceneGame", 150, ""},
    {"upgrade", "SceneGame", 110, "at 20 tap 204 916\n"},
    {"customise", "SceneGame", 110, "at 20 tap 88 1042\n"},
    {"gallery", "gallery", 39, ""},
    // The fever popup waiting for its start button, the rays behind its coin turning.
    {"fever", "SceneGame", 100, "at 10 tap @btns_bottom/btn_more\nat 30 tap @PopupGift/pop_gift/btn_close\n"},
};

void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.name;
}

struct Difference {
    double mean = 0;          // mean of each pixel's largest channel difference, 0..255
    double strong_share = 0;  // share of pixels differing by more than a quarter of the range
};

// Each pixel against the closest of its reference neighbours: exact-size rasters may land a pixel over.
Difference Compare(SDL_Surface* a, SDL_Surface* b) {
    auto at = [](SDL_Surface* s, int x, int y) {
        return reinterpret_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    };
    Difference d;
    long strong = 0;
    double sum = 0;
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            const Uint8* pa = at(a, x, y);
            int best = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    if (bx < 0 || by < 0 || bx >= b->w || by >= b->h) continue;
                    const Uint8* pb = at(b, bx, by);
                    int most = 0;
                    for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(pa[k] - pb[k]));
                    best = std::min(best, most);
                }
            sum += best;
            if (best > 64) ++strong;
        }
    }
    const double n = static_cast<double>(a->w) * a->h;
    d.mean = sum / n;
    d.strong_share = static_cast<double>(strong) / n;
    return d;
}

SDL_Surface* LoadRgba(const std::string& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    return rgba;
}

std::string Shoot(const Screen& s, const std::string& dir, bool reference) {
    const std::string tag = std::string(s.name) + (reference ? "-reference" : "-fast");
    const std::string data = dir + "/" + tag;
    const std::string shot = dir + "/" + tag + ".png";
    std::vector<std::string> argv = {std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo",
                                     "--headless",
                                     "--fast",
                                     "--frames",
                                     std::to_string(s.frame + 1),
                                     "--data-dir",
                                     data,
                                     "--service-url",
                                     "http://127.0.0.1:9",
                                     "--screenshot",
                                     std::to_string(s.frame) + ":" + shot};
    if (*s.scene) {
        std::ofstream(dir + "/seed.json")
            << R"({"isClear": 2, "firstName": "Pip", "petName": "Pip", "UpgradeManager.data": "ball1=3;sec1=2",
                  "tutori_newMark": "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1",
                  "GoldManager.gold": "5000"})";
        argv.insert(argv.end(), {"--scene", s.scene, "--seed", dir + "/seed.json"});
    }
    if (*s.script) {
        std::ofstream(dir + "/" + tag + ".script") << s.script;
        argv.insert(argv.end(), {"--script", dir + "/" + tag + ".script"});
    }
    if (reference)
        setenv("WOBBLE_REFERENCE_DRAW", "1", 1);
    else
        unsetenv("WOBBLE_REFERENCE_DRAW");
    test::ChildProcess game(argv);
    const int code = game.Wait(60);
    unsetenv("WOBBLE_REFERENCE_DRAW");
    return code == 0 ? shot : "";
}

class SdlRenderContextScreens : public testing::TestWithParam<Screen> {};

TEST_P(SdlRenderContextScreens, LookTheSameDrawnTheFastWayAndTheReferenceWay) {
    const Screen& s = GetParam();
    const std::string dir = test::MakeTempDir(std::string("drawing-") + s.name);
    const std::string fast = Shoot(s, dir, false), reference = Shoot(s, dir, true);
    ASSERT_FALSE(fast.empty());
    ASSERT_FALSE(reference.empty());
    SDL_Surface* a = LoadRgba(fast);
    SDL_Surface* b = LoadRgba(reference);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->w, b->w);
    ASSERT_EQ(a->h, b->h);
    const Difference d = Compare(a, b);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    // The pictures stay in the folder for a person to look at.
    std::printf("%s: mean difference %.2f, strongly different pixels %.3f%% (%s)\n", s.name, d.mean,
                d.strong_share * 100, fast.c_str());
    EXPECT_LT(d.mean, 2.0);
    EXPECT_LT(d.strong_share, 0.005);
}

INSTANTIATE_TEST_SUITE_P(LandedScreens, SdlRenderContextScreens, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<Screen>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace wobble
