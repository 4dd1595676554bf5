// The sound synthesiser, through the program the build runs and the files it made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

// Both paths are fixed at compile time, so the tool and its sounds must already be in the build
// folder when the tests run.
const std::string kSynth = std::string(WOBBLE_BINARY_DIR) + "/tools/wobble-synth";
const std::string kSounds = std::string(WOBBLE_BINARY_DIR) + "/assets/Sounds/";

// Samples of a 16-bit PCM mono 44.1 kHz file; nullopt when it is anything else.
std::optional<std::vector<int>> ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    auto u16 = [&](std::size_t at) { return static_cast<unsigned>(b[at] | (b[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    // The size test comes first because u16 and u32 index without a bounds check, and the checks
    // below read up to byte 43.
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt ")
        return std::nullopt;
    // In order: format 1 (PCM), one channel, the sample rate and 16 bits a sample.
    if (u16(20) != 1 || u16(22) != 1 || u32(24) != 44100 || u16(34) != 16) return std::nullopt;
    // The data must start at byte 36 and fill the rest of the file, so extra chunks or a cut-off
    // file are refused too.
    if (std::string(b.begin() + 36, b.begin() + 40) != "data" || u32(40) + 44 != b.size())
        return std::nullopt;
    std::vector<int> s;
    // The cast restores the sign: bytes FF FF read as 65535 and become -1.
    for (std::size_t at = 44; at + 1 < b.size(); at += 2) s.push_back(static_cast<std::int16_t>(u16(at)));
    return s;
}

// Peak level relative to full scale: 16384 gives about -6 dB. Silence or an empty list gives minus
// infinity, which fails the lower limits below.
double PeakDb(const std::vector<int>& s) {
    int peak = 0;
    for (int v : s) peak = std::max(peak, std::abs(v));
    return 20 * std::log10(peak / 32768.0);
}

// The largest jump between neighbouring samples, used as the yardstick for a loop's seam: the step
// from last sample to first may not exceed it. Fewer than two samples give 0.
int MaxStep(const std::vector<int>& s) {
    int step = 0;
    for (std::size_t i = 1; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - 1]));
    return step;
}

// Root mean square level of samples from (included) to to (excluded). The caller must keep from
// below to and to within the size; neither is checked.
double Rms(const std::vector<int>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Writes the recipe into a fresh folder, runs the synthesiser on it and returns what Wait reports
// for the process. The unnamed ofstream closes at the end of its statement, so the recipe is
// complete on disk before the program starts. exec puts the synthesiser in the shell's place, so
// the process waited for is the synthesiser itself.
int RunSynth(const std::string& recipe_text, const std::string& out_wav, std::string* first_line = nullptr) {
    const std::string dir = test::MakeTempDir("synth");
    const std::string recipe = dir + "/test.recipe";
    std::ofstream(recipe) << recipe_text;
    // Through the shell so the complaint on stderr can be read.
    test::ChildProcess synth(
        {"/bin/sh", "-c", "exec '" + kSynth + "' '" + recipe + "' '" + out_wav + "' 2>&1"});
    // The output is read before Wait; the recipe's path is the text looked for, since a complaint
    // names the file and line.
    if (first_line) *first_line = synth.WaitForLine(recipe, 20);
    return synth.Wait(20);
}

// Picks the checks: an effect must begin and end near zero, a loop or music must join its own
// start, and music has its own, lower peak range.
enum class Kind { Effect, Loop, Music };

// One sound file, named without its extension, and the range of lengths allowed for it in seconds.
struct Expected {
    const char* id;
    Kind kind;
    double min_sec, max_sec;
};

TEST(SynthTest, EveryGameSoundIsCleanLoudEnoughAndItsLoopsAreSeamless) {
    const Expected sounds[] = {
        {"sound_applause", Kind::Effect, 1, 3},
        {"sound_cash", Kind::Effect, 0.2, 0.8},
        {"sound_cannot", Kind::Effect, 0.15, 0.6},
        {"sound_bonus", Kind::Effect, 0.3, 1.5},
        {"sound_healing", Kind::Effect, 0.5, 2.5},
        {"sound_grow", Kind::Effect, 0.3, 1.2},
        {"sound_key", Kind::Effect, 0.2, 1},
        {"sound_chick", Kind::Effect, 0.15, 0.5},
        {"sound_hit", Kind::Effect, 0.05, 0.3},
        {"sound_hit1", Kind::Effect, 0.1, 0.6},
        {"sound_hit2", Kind::Effect, 0.1, 0.6},
        {"sound_hit3", Kind::Effect, 0.1, 0.6},
        {"sound_knock", Kind::Effect, 0.15, 0.6},
        {"sound_can", Kind::Effect, 0.05, 0.3},
        {"sound_zip2", Kind::Effect, 0.05, 0.4},
        {"sound_snare", Kind::Effect, 0.1, 0.5},
        {"door", Kind::Effect, 0.2, 0.8},
        {"door_open", Kind::Effect, 0.6, 1.5},
        {"sound_cheer", Kind::Effect, 2.5, 3.5},
        {"sound_btn1", Kind::Effect, 0.015, 0.12},
        {"sound_btn2", Kind::Effect, 0.015, 0.12},
        {"sound_lv20", Kind::Effect, 1, 3.5},
        {"sound_walzer", Kind::Effect, 4, 12},
        {"washing", Kind::Loop, 1, 6},
        {"saw", Kind::Loop, 1, 6},
        {"sound_can_loop", Kind::Loop, 1.5, 1.5},
        {"sound_ending", Kind::Music, 3, 10},
        {"sound_killing", Kind::Music, 12, 32},
        {"sound_bgm_title", Kind::Music, 16, 24},
        {"sound_bgm_game", Kind::Music, 24, 32},
        {"sound_bgm_fever", Kind::Music, 14, 18},
    };
    for (const Expected& e : sounds) {
        SCOPED_TRACE(e.id);
        const auto s = ReadWav(kSounds + e.id + ".wav");
        ASSERT_TRUE(s.has_value()) << "not a 16-bit mono 44.1 kHz WAV";
        const double sec = static_cast<double>(s->size()) / 44100;
        // The 5 ms of slack matter most for sound_can_loop, whose lower and upper limits are both
        // 1.5 s.
        EXPECT_GE(sec, e.min_sec - 0.005);
        EXPECT_LE(sec, e.max_sec + 0.005);
        // Counts samples at either end of the 16-bit range; a single one fails the sound.
        EXPECT_EQ(std::count_if(s->begin(), s->end(), [](int v) { return std::abs(v) >= 32767; }), 0)
            << "clipped";
        const double peak = PeakDb(*s);
        if (e.kind == Kind::Music) {
            // As sample values, -6.5 dB is a peak of about 15500, while the -2.5 dB limit of the
            // other kinds is about 24600.
            EXPECT_LT(peak, -6.5) << "music must sit under the effects";
            EXPECT_GT(peak, -12.0);
        } else {
            EXPECT_GT(peak, -7.0);
            EXPECT_LT(peak, -2.5);
        }
        if (e.kind == Kind::Effect) {
            // 64 is 1/512 of full scale, about -54 dB, so the jump from or to silence is very
            // small.
            EXPECT_LE(std::abs(s->front()), 64) << "starts with a click";
            EXPECT_LE(std::abs(s->back()), 64) << "ends with a click";
        } else {
            // Across the seam the wave moves no more than it does anywhere inside the loop.
            EXPECT_LE(std::abs(s->front() - s->back()), MaxStep(*s)) << "click at the loop point";
        }
    }
}

TEST(SynthTest, MusicLoopIsSampleExactWrapsItsTailsAndIsTheSameEveryTime) {
    // 2 bars of 4 beats at 120 bpm is 8 x 22050 samples; the last note rings on past the end.
    const std::string recipe =
        "kind music\ntempo 120\nbars 2\nsteps 2\n"
        "track lead\n  wave triangle\n  env 0.005 0.3 0.4 0.6\n  notes . . E5 . G5 . . . | . . . . . . . C6\n"
        "track drums\n  wave noise\n  env 0.001 0.05 0 0.02\n  highpass 5000\n  notes . . X .\n";
    const std::string dir = test::MakeTempDir("synth-out");
    ASSERT_EQ(RunSynth(recipe, dir + "/a.wav"), 0);
    ASSERT_EQ(RunSynth(recipe, dir + "/b.wav"), 0);
    const auto a = ReadWav(dir + "/a.wav");
    const auto b = ReadWav(dir + "/b.wav");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 8u * 22050);
    // The drums are noise, so this also requires the noise to come out the same in both runs.
    EXPECT_EQ(*a, *b);
    // Nothing starts in the first half beat: only the C6 of the last step, ringing on, can sound there.
    EXPECT_GT(Rms(*a, 0, 2000), 100);
    // When the file repeats, the last sample is followed by the first, so this pair is treated
    // like any other neighbours.
    EXPECT_LE(std::abs(a->front() - a->back()), MaxStep(*a));
}

// 441.3 Hz over 0.5 s is 220.65 cycles, so an unadjusted wave would jump at the seam. The second
// voice holds noise, which has no cycle to fit at all.
TEST(SynthTest, HeldVoiceOfALoopMeetsItselfWithoutADipOrAJump) {
    // 441.3 Hz does not fit 0.5 s in whole cycles; the synthesiser has to nudge it so the seam matches.
    const std::string recipe =
        "loop yes\nlength 0.5\nvoice\n  dur loop\n  pitch 441.3\n  env 0.05 0 1 0.05\n"
        "voice\n  dur loop\n  wave noise\n  pitch 900\n  gain 0.2\n";
    const std::string dir = test::MakeTempDir("synth-out");
    ASSERT_EQ(RunSynth(recipe, dir + "/held.wav"), 0);
    const auto s = ReadWav(dir + "/held.wav");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->size(), 22050u);
    // Inside the crossfade (the first 50 ms) the level is that of the middle: the two halves add up.
    const double seam = Rms(*s, 0, 2205);
    const double middle = Rms(*s, 8820, 11025);
    // Both windows are 2205 samples long, the second starting at 0.2 s. Half a decibel allows the
    // levels to differ by about 6 percent.
    EXPECT_NEAR(20 * std::log10(seam / middle), 0, 0.5);
    EXPECT_LE(std::abs(s->front() - s->back()), MaxStep(*s));
}

TEST(SynthTest, BadRecipeNamesItsLineAndWritesNothing) {
    struct Case {
        const char* name;
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"unknown wave", "voice\n  wave sinus\n", ":2:"},
        {"bad note", "tempo 100\ntrack a\n  notes C5 H5\n", ":3:"},
        {"track that does not fit the bars", "kind music\nbars 1\ntrack a\n  notes C5 D5 E5\n", ":3:"},
        {"unknown setting", "kind effect\nvolume 3\nvoice\n", ":2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = test::MakeTempDir("synth-out") + "/bad.wav";
        std::string message;
        EXPECT_EQ(RunSynth(c.text, out, &message), 1);
        EXPECT_NE(message.find(c.line), std::string::npos) << message;
        EXPECT_FALSE(std::filesystem::exists(out));
        // A failed run may not leave a half-written .part file beside the output either.
        EXPECT_FALSE(std::filesystem::exists(out + ".part"));
    }
}

}  // namespace
}  // namespace wobble
