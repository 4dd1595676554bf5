// wobble-synth: turns the readable sound recipes in assets/sounds/ into WAV files at build time.
//
//   wobble-synth IN.recipe OUT.wav        one recipe
//   wobble-synth --dir IN_DIR OUT_DIR     every IN_DIR/<id>.recipe to OUT_DIR/<id>.wav
//
// Output: 16-bit PCM, 44.1 kHz, mono. The same recipe always gives the same bytes (noise is seeded).
//
// Recipe format: one setting a line; a word starting with "#" begins a comment; blank lines ignored.
// Frequencies are Hz or note names (C5, F#4, Bb3; A4 = 440 Hz). Times are seconds. Settings before the first
// block:
//
//   kind effect|music     music loops by default and peaks lower, so it sits under the effects
//   loop yes|no           a loop is exactly its length; tails that ring past the end wrap onto the start
//   length SECONDS        fixed length (loops without bars need it; one-shots end when they fall silent)
//   tempo BPM             beats per minute for tracks (default 120)
//   steps N               steps per beat for tracks (default 4: sixteenth notes)
//   beats N               beats per bar (default 4)
//   bars N                length of the piece; a loop is bars x beats x samples-per-beat, sample-exact
//   peak DB               the loudest sample after normalising, in dBFS (default -3, music -8)
//   seed N                changes the noise and the random variation
//   echo DELAY FB [MIX]   echo on the whole mix; DELAY in seconds or in steps ("3st")
//   fade IN OUT           master fade-in and fade-out of a one-shot
//
// Then any number of blocks. "voice" is one sound event (optionally repeated); "track NAME" is a
// sequence of notes on the tempo grid. Both take these sound settings:
//
//   wave sine|triangle|square|saw|noise
//   pitch FROM [TO TIME]  start pitch, optionally sliding to TO over TIME (exponentially)
//                         (noise with a pitch is smoothed random steps at that rate: duller the lower)
//   env A D S R           attack, decay, sustain level 0..1, release; attacks and releases are
//                         raised-cosine ramps (at least 1 ms), so nothing clicks
//   gain G                loudness of this block before the mix
//   pw W                  pulse width of the square wave (0.5 = square)
//   partials R:A R:A ...  additive sines at pitch x R with amplitude A, replacing the wave (bells)
//   damp K                partial R decays by exp(-K x (R - 1) x t): high partials die first
//   fm RATIO INDEX [DEC]  phase modulation by a sine at pitch x RATIO; the index decays over DEC
//   vibrato RATE SEMIS    pitch wobble
//   tremolo RATE DEPTH    loudness wobble, DEPTH 0..1
//   lowpass HZ [HZ_END]   one-pole low-pass; with HZ_END the cutoff glides over the note
//   highpass HZ [HZ_END]  one-pole high-pass (may be given several times: filters run in order)
//   echo DELAY FB [MIX]   echo on this block only
//
// A voice also takes:
//
//   at SECONDS            start time (in a loop, times past the end wrap)
//   dur SECONDS|loop      time until the release starts; "loop" holds for the whole loop and
//                         crossfades with itself across the seam (its pitches are nudged to whole
//                         cycles per loop; decay, slides and damp do not apply)
//   repeat COUNT EVERY    COUNT copies, EVERY seconds apart
//   step SEMIS            pitch change from one copy to the next
//   each FACTOR           loudness change from one copy to the next (0.7: each quieter)
//   jitter SECONDS        random start offset of each copy
//   spread SEMIS          random pitch offset of each copy
//   vary FRACTION         random loudness cut of each copy, 0..1
//
// A track also takes:
//
//   steps N               its own steps per beat (a bass in eighths beside sixteenth hats)
//   gate FRACTION         part of each written note before its release (default 1)
//   notes TOKEN ...       one token a step: a note (C5), a chord (C4+E4+G4), "x" or "X" (a hit at the
//                         track's pitch, X accented), "-" (hold the last note), "." (rest), "|" (bar
//                         line, ignored); "TOKEN*N" is the token N times. Several notes lines add
//                         up. A track shorter than the piece repeats to fill it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/synth/Recipe.h"
#include "tools/synth/Render.h"
#include "tools/synth/Wav.h"

namespace {

using namespace wobble::synth;

bool Synthesise(const std::string& in_path, const std::string& out_path) {
    std::ifstream in(in_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "wobble-synth: cannot read %s\n", in_path.c_str());
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    Recipe recipe;
    std::string error;
    std::vector<float> samples;
    if (!ParseRecipe(text.str(), &recipe, &error) || !Render(recipe, &samples, &error)) {
        // "file:line: reason", the form editors jump to.
        if (error.rfind("line ", 0) == 0) {
            const auto colon = error.find(':');
            std::fprintf(stderr, "%s:%s:%s\n", in_path.c_str(), error.substr(5, colon - 5).c_str(),
                         error.substr(colon + 1).c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", in_path.c_str(), error.c_str());
        }
        return false;
    }
    if (!WriteWav(out_path, samples, &error)) {
        std::fprintf(stderr, "wobble-synth: %s\n", error.c_str());
        return false;
    }
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: wobble-synth IN.recipe OUT.wav\n"
                 "       wobble-synth --dir IN_DIR OUT_DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 2 && !(args.size() == 3 && args[0] == "--dir")) return Usage();
    if (args.size() == 2) return Synthesise(args[0], args[1]) ? 0 : 1;

    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> recipes;
    for (const auto& entry : fs::directory_iterator(args[1], ec))
        if (entry.path().extension() == ".recipe") recipes.push_back(entry.path());
    if (ec) {
        std::fprintf(stderr, "wobble-synth: cannot list %s: %s\n", args[1].c_str(), ec.message().c_str());
        return 1;
    }
    bool ok = true;
    for (const fs::path& recipe : recipes) {
        const fs::path out = fs::path(args[2]) / (recipe.stem().string() + ".wav");
        ok = Synthesise(recipe.string(), out.string()) && ok;
    }
    return ok ? 0 : 1;
}
