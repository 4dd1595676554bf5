/*
 * Turns recipe text into a Recipe, one line at a time. ParseRecipe strips the comment, splits the
 * line into words and hands them to the handler of the open block, with the first word as the key.
 * The words 'voice' and 'track' open a new block, and their handlers pass keys they don't know on
 * to the shared tone settings. Handlers report bad values through Args, which keeps the first
 * problem; ParseRecipe looks at it after each line and stops there. The result is built in a local
 * Recipe and handed over only once the whole text has passed.
 */
#include "tools/synth/Recipe.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

namespace wobble::synth {

namespace {

// Splits at whitespace. A blank line gives an empty vector, which ParseRecipe skips before it
// builds an Args.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// The whole text has to be a number: "3x" stops early at the 'x' and fails. from_chars also
// accepts "inf" and "nan", so the finite check turns those away. After a false return *out may
// already hold the part that was read, so it must not be used.
bool Number(const std::string& text, double* out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, *out);
    return ec == std::errc() && p == end && std::isfinite(*out);
}

// Reads the arguments of one line, remembering the first problem.
class Args {
public:
    // There must be at least one token, the key. The problem string is borrowed and has to outlive
    // this object.
    Args(std::vector<std::string> tokens, std::string* problem) : t_(std::move(tokens)), problem_(problem) {}
    // Values only, without the key, so value i sits at t_[i] and the first one is 1.
    std::size_t Count() const { return t_.size() - 1; }
    const std::string& Key() const { return t_[0]; }
    // The index is not checked here; callers settle the count first, with Expect or Count.
    const std::string& Text(std::size_t i) const { return t_[i]; }

    bool Expect(std::size_t min_count, std::size_t max_count) {
        if (Count() < min_count || Count() > max_count) {
            if (min_count == max_count)
                return Fail("'" + Key() + "' takes " + std::to_string(min_count) + " value(s)");
            return Fail("'" + Key() + "' takes " + std::to_string(min_count) + " to " +
                        std::to_string(max_count) + " values");
        }
        return true;
    }
    // Both bounds are allowed values. On a bad number it records the problem and returns lo, so a
    // handler can carry on storing values; ParseRecipe drops the whole recipe afterwards.
    double Num(std::size_t i, double lo, double hi) {
        double v = 0;
        if (!Number(t_[i], &v)) {
            Fail("'" + Key() + "': '" + t_[i] + "' is not a number");
            return lo;
        }
        if (v < lo || v > hi) {
            std::ostringstream why;
            why << "'" << Key() << "': " << t_[i] << " is outside " << lo << " .. " << hi;
            Fail(why.str());
            return lo;
        }
        return v;
    }
    // A frequency in Hz or a note name.
    double Hz(std::size_t i) {
        // No number starts with a letter from A to G, so trying the note name first is
        // unambiguous: "A4" gives 440 here, while "440" falls through to the range check.
        const double note = NoteHz(t_[i]);
        if (note > 0) return note;
        return Num(i, 1, 20000);
    }
    // Keeps the first message, as later ones are often its consequences. The constant false lets a
    // caller report and return in one statement.
    bool Fail(const std::string& why) {
        if (problem_->empty()) *problem_ = why;
        return false;
    }

private:
    std::vector<std::string> t_;
    std::string* problem_;
};

bool ParseEcho(Args& a, std::size_t first, Echo* echo) {
    if (!a.Expect(first + 1, first + 2)) return false;
    const std::string& d = a.Text(first);
    if (d.size() > 2 && d.ends_with("st")) {
        double steps = 0;
        if (!Number(d.substr(0, d.size() - 2), &steps) || steps <= 0)
            return a.Fail("'echo': '" + d + "' is not a number of steps");
        echo->delay_steps = steps;
    } else {
        echo->delay_sec = a.Num(first, 0.001, 4);
    }
    echo->feedback = a.Num(first + 1, 0, 0.95);
    echo->mix = a.Count() > first + 1 ? a.Num(first + 2, 0, 2) : 0.5;
    return true;
}

// Leaves *wave as it was when the name is unknown.
bool ParseWave(const std::string& name, Wave* wave) {
    static const std::pair<const char*, Wave> kWaves[] = {{"sine", Wave::Sine},
                                                          {"triangle", Wave::Triangle},
                                                          {"square", Wave::Square},
                                                          {"saw", Wave::Saw},
                                                          {"noise", Wave::Noise}};
    for (const auto& [n, w] : kWaves)
        if (name == n) {
            *wave = w;
            return true;
        }
    return false;
}

// Settings every block understands. Returns false when the key is not one of them.
bool ToneKey(Args& a, Tone* tone) {
    // True means only that the key belongs here. A known key with bad values also returns true,
    // and its error waits in Args; returning false would replace that message with "unknown
    // setting".
    const std::string& k = a.Key();
    if (k == "wave") {
        if (a.Expect(1, 1) && !ParseWave(a.Text(1), &tone->wave))
            a.Fail("unknown wave '" + a.Text(1) + "' (sine, triangle, square, saw, noise)");
    } else if (k == "pitch") {
        // One or three values but not two, which Expect's range cannot say: a slide needs both its
        // target and its time.
        if (a.Count() != 1 && a.Count() != 3) {
            a.Fail("'pitch' takes FROM, or FROM TO SECONDS");
            return true;
        }
        tone->pitch_hz = a.Hz(1);
        tone->pitch_given = true;
        if (a.Count() == 3) {
            tone->slide_to_hz = a.Hz(2);
            // The lower bound keeps the slide time above zero, because RenderEvent divides by it.
            tone->slide_sec = a.Num(3, 0.001, 30);
        }
    } else if (k == "env") {
        if (!a.Expect(4, 4)) return true;
        tone->attack_sec = a.Num(1, 0, 30);
        tone->decay_sec = a.Num(2, 0, 30);
        tone->sustain = a.Num(3, 0, 1);
        tone->release_sec = a.Num(4, 0, 30);
    } else if (k == "gain") {
        if (a.Expect(1, 1)) tone->gain = a.Num(1, 0, 16);
    } else if (k == "pw") {
        if (a.Expect(1, 1)) tone->pulse_width = a.Num(1, 0.05, 0.95);
    } else if (k == "partials") {
        if (!a.Expect(1, 32)) return true;
        // A second 'partials' line replaces the first, unlike filters, which add up.
        tone->partials.clear();
        for (std::size_t i = 1; i <= a.Count(); ++i) {
            const std::string& p = a.Text(i);
            const auto colon = p.find(':');
            // "2:0.5" becomes ratio 2 and amplitude 0.5. The amplitude may be negative, but the
            // ratio must be above zero as it multiplies the pitch.
            Partial part;
            if (colon == std::string::npos || !Number(p.substr(0, colon), &part.ratio) ||
                !Number(p.substr(colon + 1), &part.amp) || part.ratio <= 0) {
                a.Fail("'partials': '" + p + "' is not RATIO:AMPLITUDE");
                return true;
            }
            tone->partials.push_back(part);
        }
    } else if (k == "damp") {
        if (a.Expect(1, 1)) tone->damp = a.Num(1, 0, 200);
    } else if (k == "fm") {
        if (!a.Expect(2, 3)) return true;
        tone->fm_ratio = a.Num(1, 0.01, 32);
        tone->fm_index = a.Num(2, 0, 50);
        tone->fm_decay_sec = a.Count() > 2 ? a.Num(3, 0.001, 30) : 0;
    } else if (k == "vibrato") {
        if (!a.Expect(2, 2)) return true;
        tone->vibrato_hz = a.Num(1, 0, 100);
        tone->vibrato_semitones = a.Num(2, 0, 12);
    } else if (k == "tremolo") {
        if (!a.Expect(2, 2)) return true;
        tone->tremolo_hz = a.Num(1, 0, 500);
        tone->tremolo_depth = a.Num(2, 0, 1);
    } else if (k == "lowpass" || k == "highpass") {
        if (!a.Expect(1, 2)) return true;
        Filter f;
        f.kind = k == "lowpass" ? FilterKind::LowPass : FilterKind::HighPass;
        f.from_hz = a.Num(1, 1, 20000);
        // Without a second cutoff both ends are equal, which OnePole takes as a fixed filter.
        f.to_hz = a.Count() > 1 ? a.Num(2, 1, 20000) : f.from_hz;
        // Each filter line adds one more stage, and RenderEvent runs them in the order written.
        tone->filters.push_back(f);
    } else if (k == "echo") {
        ParseEcho(a, 1, &tone->echo);
    } else {
        return false;
    }
    return true;
}

// The voice's own keys come first and the rest go to ToneKey, whose answer decides whether the key
// is known.
bool VoiceKey(Args& a, Voice* v) {
    const std::string& k = a.Key();
    if (k == "at") {
        if (a.Expect(1, 1)) v->at_sec = a.Num(1, 0, 600);
    } else if (k == "dur") {
        if (!a.Expect(1, 1)) return true;
        // Render refuses this for a recipe that does not loop.
        if (a.Text(1) == "loop") {
            v->whole_loop = true;
        } else {
            v->dur_sec = a.Num(1, 0, 600);
        }
    } else if (k == "repeat") {
        if (!a.Expect(2, 2)) return true;
        // The cast drops a fraction: "repeat 2.7 0.1" plays twice. The range check runs before it,
        // so the count is at least 1.
        v->repeat = static_cast<int>(a.Num(1, 1, 2000));
        v->every_sec = a.Num(2, 0, 60);
    } else if (k == "step") {
        if (a.Expect(1, 1)) v->step_semitones = a.Num(1, -48, 48);
    } else if (k == "each") {
        if (a.Expect(1, 1)) v->gain_each = a.Num(1, 0, 2);
    } else if (k == "jitter") {
        if (a.Expect(1, 1)) v->jitter_sec = a.Num(1, 0, 10);
    } else if (k == "spread") {
        if (a.Expect(1, 1)) v->spread_semitones = a.Num(1, 0, 48);
    } else if (k == "vary") {
        if (a.Expect(1, 1)) v->vary = a.Num(1, 0, 1);
    } else {
        return ToneKey(a, &v->tone);
    }
    return true;
}

// Expects a fresh Step, since notes are appended to hz. After a false return the step may be half
// filled and is to be thrown away.
bool ParseStep(const std::string& token, Step* step) {
    if (token == "-") {
        step->kind = Step::Kind::Hold;
        return true;
    }
    if (token == ".") {
        step->kind = Step::Kind::Rest;
        return true;
    }
    step->kind = Step::Kind::Notes;
    if (token == "x" || token == "X") {
        // Zero stands for the track's own pitch, which Render fills in; a capital X is the
        // accented hit.
        step->hz.push_back(0);
        step->velocity = token == "X" ? 1.0 : 0.6;
        return true;
    }
    std::size_t start = 0;
    // Walks the notes of a chord: "C4+E4" gives C4, then start 3 gives E4. The <= matters for a
    // trailing plus: "C4+" leaves start at the end, the empty name is no note, and the token is
    // refused.
    while (start <= token.size()) {
        const auto plus = token.find('+', start);
        const std::string name =
            token.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        const double hz = NoteHz(name);
        if (hz <= 0) return false;
        step->hz.push_back(hz);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    return true;
}

// Several 'notes' lines in one track append to the same sequence, and a '|' is skipped, so bars
// can be marked freely.
bool TrackKey(Args& a, Track* t) {
    const std::string& k = a.Key();
    if (k == "notes") {
        for (std::size_t i = 1; i <= a.Count(); ++i) {
            std::string token = a.Text(i);
            if (token == "|") continue;
            double count = 1;  // "TOKEN*N": the same step N times
            if (const auto star = token.rfind('*'); star != std::string::npos) {
                // The range and whole-number checks make the later cast to a size exact and bound
                // how much one token can add.
                if (!Number(token.substr(star + 1), &count) || count < 1 || count > 4096 ||
                    count != std::floor(count)) {
                    a.Fail("'notes': '" + token + "' needs a whole count after '*'");
                    return true;
                }
                token.erase(star);
            }
            Step step;
            if (!ParseStep(token, &step)) {
                a.Fail("'notes': '" + token + "' is not a note (C5, F#4, Bb3, C4+E4), x, X, - or .");
                return true;
            }
            // A hold lengthens the note before it, and here there is none. Looking at the stored
            // steps rather than this line lets a later 'notes' line begin with a hold.
            if (step.kind == Step::Kind::Hold && t->steps.empty()) {
                a.Fail("'notes': a track cannot start with a hold '-'");
                return true;
            }
            // "C4*3" strikes the note three times, while "C4 -*2" holds one note for three steps.
            t->steps.insert(t->steps.end(), static_cast<std::size_t>(count), step);
        }
    } else if (k == "steps") {
        if (a.Expect(1, 1)) t->steps_per_beat = static_cast<int>(a.Num(1, 1, 16));
    } else if (k == "gate") {
        if (a.Expect(1, 1)) t->gate = a.Num(1, 0.05, 1);
    } else {
        return ToneKey(a, &t->tone);
    }
    return true;
}

// These settings are read only before the first voice or track. Order counts: 'kind music' turns
// looping on, so a 'loop no' has to come after it.
bool HeaderKey(Args& a, Recipe* r) {
    const std::string& k = a.Key();
    if (k == "kind") {
        if (!a.Expect(1, 1)) return true;
        if (a.Text(1) == "music") {
            r->music = true;
            r->loop = true;
            // Music gets a lower default peak, but a 'peak' line written earlier keeps its value.
            if (!r->peak_given) r->peak_db = -8;
        } else if (a.Text(1) != "effect") {
            a.Fail("'kind' is effect or music");
        }
    } else if (k == "loop") {
        if (!a.Expect(1, 1)) return true;
        if (a.Text(1) != "yes" && a.Text(1) != "no") a.Fail("'loop' is yes or no");
        r->loop = a.Text(1) == "yes";
    } else if (k == "length") {
        if (a.Expect(1, 1)) r->length_sec = a.Num(1, 0.01, 600);
    } else if (k == "tempo") {
        if (a.Expect(1, 1)) r->tempo_bpm = a.Num(1, 20, 400);
    } else if (k == "steps") {
        if (a.Expect(1, 1)) r->steps_per_beat = static_cast<int>(a.Num(1, 1, 16));
    } else if (k == "beats") {
        if (a.Expect(1, 1)) r->beats_per_bar = static_cast<int>(a.Num(1, 1, 16));
    } else if (k == "bars") {
        if (a.Expect(1, 1)) r->bars = static_cast<int>(a.Num(1, 1, 512));
    } else if (k == "peak") {
        if (!a.Expect(1, 1)) return true;
        r->peak_db = a.Num(1, -40, 0);
        r->peak_given = true;
    } else if (k == "seed") {
        // The limit of 1e15 is below 2^53, so each whole seed passes through the double unchanged.
        if (a.Expect(1, 1)) r->seed = static_cast<std::uint64_t>(a.Num(1, 0, 1e15));
    } else if (k == "echo") {
        ParseEcho(a, 1, &r->echo);
    } else if (k == "fade") {
        if (!a.Expect(2, 2)) return true;
        r->fade_in_sec = a.Num(1, 0, 60);
        r->fade_out_sec = a.Num(2, 0, 60);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Takes one letter, an optional # or b, and one octave digit. Octaves begin at C, which is why A
// and B carry the highest offsets in the table.
double NoteHz(const std::string& name) {
    static const int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return 0;
    int semi = kSemis[name[0] - 'A'];
    std::size_t i = 1;
    if (name[i] == '#') {
        ++semi;
        ++i;
    } else if (name[i] == 'b') {
        --semi;
        ++i;
    }
    // The length is tested before the digit is read: "C#" ends with i at 2 and is refused there,
    // and "C10" is one character too long.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return 0;
    // A4 gives 12 * 5 + 9 = 69, the 440 Hz reference. Bb3 gives 12 * 4 + 10 = 58, about 233 Hz.
    // Cb4 gives 59, the same as B3.
    const int midi = 12 * (name[i] - '0' + 1) + semi;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

bool ParseRecipe(const std::string& text, Recipe* out, std::string* error) {
    // Filled here and moved out at the end, so a failure leaves *out untouched.
    Recipe r;
    enum class Block { Header, Voice, Track } block = Block::Header;
    std::istringstream in(text);
    int line_no = 0;
    for (std::string line; std::getline(in, line);) {
        ++line_no;
        // A comment starts at a '#' that begins a word, so sharps (F#4) stay notes.
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
                line.erase(i);
                break;
            }
        auto tokens = Tokens(line);
        if (tokens.empty()) continue;
        std::string problem;
        Args a(std::move(tokens), &problem);
        bool known = true;
        // Tested in every block, so a new voice or track ends the one before it. Nothing leads
        // back to the header: an 'echo' line after this belongs to the block's tone, not to the
        // whole mix.
        if (a.Key() == "voice") {
            // One extra word is accepted after 'voice' but not stored. The line number is, for
            // Render's messages.
            if (a.Expect(0, 1)) {
                r.voices.emplace_back().line = line_no;
                block = Block::Voice;
            }
        } else if (a.Key() == "track") {
            if (a.Expect(1, 1)) {
                Track& t = r.tracks.emplace_back();
                t.name = a.Text(1);
                t.line = line_no;
                block = Block::Track;
            }
        } else if (block == Block::Header) {
            known = HeaderKey(a, &r);
        } else if (block == Block::Voice) {
            // The open block is looked up by back() on each line, because a reference kept from
            // earlier would dangle once the vector grows.
            known = VoiceKey(a, &r.voices.back());
        } else {
            known = TrackKey(a, &r.tracks.back());
        }
        if (!known) {
            const char* where = block == Block::Header  ? "before the first voice or track"
                                : block == Block::Voice ? "in a voice"
                                                        : "in a track";
            problem = "unknown setting '" + a.Key() + "' " + where;
        }
        // Catches handlers that knew the key but disliked its values.
        if (!problem.empty()) {
            if (error) *error = "line " + std::to_string(line_no) + ": " + problem;
            return false;
        }
    }
    if (r.voices.empty() && r.tracks.empty()) {
        if (error) *error = "no voice or track: the recipe makes no sound";
        return false;
    }
    // Render takes a remainder by the number of steps, so a track with none must not get through.
    for (const Track& t : r.tracks)
        if (t.steps.empty()) {
            if (error) *error = "line " + std::to_string(t.line) + ": track '" + t.name + "' has no notes";
            return false;
        }
    // Render works out the loop length from one of these two. Since 'kind music' implies a loop,
    // music needs one as well.
    if (r.loop && r.bars == 0 && r.length_sec <= 0) {
        if (error) *error = "a loop needs 'bars' (with a tempo) or 'length'";
        return false;
    }
    *out = std::move(r);
    return true;
}

}  // namespace wobble::synth
