/*
 * Turns a Recipe into one stream of float samples at kSampleRate. Render expands the voices and
 * tracks into Events, RenderEvent synthesises each into its own buffer, and the buffers are summed
 * on a timeline, echoed as a whole, then folded into a loop or trimmed and faded, and finally
 * scaled to the wanted peak. Randomness comes from hashes of the recipe's seed, so the same recipe
 * gives the same noise and variation on each run. Sounds that last the whole loop have their
 * frequencies fitted and their ends crossfaded so that the seam is not heard.
 */
#include "tools/synth/Render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace wobble::synth {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A double, so that dividing a sample count by it is not an integer division.
constexpr double kSr = kSampleRate;

// The SplitMix64 step: neighbouring inputs give unrelated outputs, and unsigned overflow is part
// of the method. Changing a constant changes the noise and variation of all recipes.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A value in [-1, 1) that depends only on the seed and the index: noise is the same on every run.
double Hashed(std::uint64_t seed, std::uint64_t index) {
    // The shift leaves 53 bits, as many as a double holds exactly; scaling by 2 / 2^53 gives 0 up
    // to 2, and the subtraction centres it. Mixing the index first stops seed 1 with index 2 from
    // equalling seed 2 with index 1.
    return static_cast<double>(Mix(seed ^ Mix(index)) >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

// A chain of hashes: each draw depends on the ones before it, so adding or removing a draw changes
// all that follow.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    double Unit() {  // [0, 1)
        s_ = Mix(s_);
        return static_cast<double>(s_ >> 11) / 9007199254740992.0;
    }
    double Signed() { return Unit() * 2 - 1; }

private:
    std::uint64_t s_;
};

// Correction for a waveform that jumps at phase 0, where dt is the phase step per sample. It is
// nonzero only within one sample of the jump, running from 0 to 1 before it and from -1 back to 0
// after it. Added to an upward jump from -1 to 1, it makes both sides meet at 0, which reduces
// aliasing.
double PolyBlep(double t, double dt) {
    if (dt <= 0) return 0;
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// One sounding note: a tone at a pitch, a start and a gate length in samples.
struct Event {
    // Points into the Recipe being rendered, which has to stay in place while events exist.
    const Tone* tone = nullptr;
    std::int64_t start = 0;
    std::int64_t gate = 0;
    double hz = 0;
    double gain = 1;
    std::uint64_t seed = 0;
    bool whole_loop = false;
    // Already in seconds; a delay written in steps has been converted.
    double echo_delay_sec = 0;
};

// LoopSec and Fit make sense only for a looping recipe, since Fit divides by the loop length.
// Example: in a 2 s loop 440.3 Hz makes 880.6 cycles, which rounds to 881 and gives 440.5 Hz.
struct Context {
    bool loop = false;
    std::int64_t loop_len = 0;  // samples
    double LoopSec() const { return static_cast<double>(loop_len) / kSr; }
    // A frequency nudged to a whole number of cycles per loop, so a held sound meets itself at the seam.
    double Fit(double hz) const { return std::max(1.0, std::round(hz * LoopSec())) / LoopSec(); }
};

// Filters in place. y follows the input by the fraction a per sample; the low pass outputs y and
// the high pass what y leaves over.
void OnePole(std::vector<float>& buf, const Filter& f) {
    const double n = static_cast<double>(buf.size());
    const bool glide = f.to_hz != f.from_hz;
    double a = 1 - std::exp(-2 * kPi * f.from_hz / kSr);
    double y = 0;
    for (std::size_t i = 0; i < buf.size(); ++i) {
        if (glide) {
            // The glide is even in pitch: from 200 to 800 Hz it passes 400 halfway. It spans the
            // whole buffer, release and margin included, so to_hz is reached after the gate has
            // closed.
            const double fc = f.from_hz * std::pow(f.to_hz / f.from_hz, static_cast<double>(i) / n);
            a = 1 - std::exp(-2 * kPi * std::min(fc, kSr * 0.45) / kSr);
        }
        y += a * (buf[i] - y);
        buf[i] = static_cast<float>(f.kind == FilterKind::LowPass ? y : buf[i] - y);
    }
}

// Adds darkening repeats after the signal, growing the buffer to hold them.
void ApplyEcho(std::vector<float>& buf, double delay_sec, const Echo& e) {
    const auto d = static_cast<std::size_t>(std::llround(delay_sec * kSr));
    if (d == 0 || e.mix <= 0) return;
    // Counts repeats until the level drops below 0.001. With mix 0.5 and feedback 0.5 the
    // logarithms give 8.97, rounded up to 9, plus one is 10 repeats, the last at about 0.00098.
    // The cap of 64 bounds the buffer when feedback is high, and without feedback there is a
    // single repeat.
    int taps = 1;
    if (e.feedback > 0)
        taps = std::clamp(static_cast<int>(std::ceil(std::log(0.001 / e.mix) / std::log(e.feedback))) + 1, 1,
                          64);
    // A copy of the dry signal, because buf is changed while the repeats are added.
    std::vector<float> tap(buf);
    buf.resize(buf.size() + d * taps, 0.0f);
    const Filter darken{FilterKind::LowPass, 5000, 5000};
    double g = e.mix;
    for (int k = 1; k <= taps; ++k) {
        // The same copy is filtered again on each pass, so repeat k has gone through the low pass
        // k times.
        OnePole(tap, darken);
        const std::size_t offset = d * k;
        for (std::size_t i = 0; i < tap.size(); ++i) buf[offset + i] += static_cast<float>(g * tap[i]);
        g *= e.feedback;
    }
}

// Returns a buffer whose first sample belongs at ev.start. It is longer than the gate: release,
// filter margin and echo follow.
std::vector<float> RenderEvent(const Event& ev, const Context& ctx) {
    const Tone& t = *ev.tone;
    const bool whole = ev.whole_loop;
    // The minimum times soften clicks at the edges and keep the envelope from dividing by zero.
    double attack = std::max(t.attack_sec, 0.001);
    double release = std::max(t.release_sec, 0.002);
    if (whole) {
        // The release of the end and the attack of the start overlap after wrapping; equal raised-cosine
        // ramps sum to exactly one there.
        attack = release = std::min(std::max({attack, release, 0.02}), ctx.LoopSec() / 2);
    }
    const double decay = std::max(t.decay_sec, 0.002);
    // A whole-loop sound must stay at full level up to the gate's end; after a decay the
    // overlapping ramps would no longer add up to one.
    const double sustain = whole ? 1.0 : t.sustain;
    const std::int64_t gate = std::max<std::int64_t>(ev.gate, 1);
    const auto release_n = static_cast<std::int64_t>(std::ceil(release * kSr));
    const std::int64_t margin = static_cast<std::int64_t>(0.03 * kSr);  // filter ringing
    const std::int64_t n_total = gate + release_n + margin;

    // The slide target moves with the event's pitch: a tone at 440 sliding to 220, played at 880,
    // slides to 440. Whole-loop sounds do not slide, as they would reach the seam at another pitch
    // than they started.
    const double ratio = t.pitch_hz > 0 ? ev.hz / t.pitch_hz : 1;
    const double hz = whole ? ctx.Fit(ev.hz) : ev.hz;
    const double slide_to = (!whole && t.slide_to_hz > 0) ? t.slide_to_hz * ratio : 0;
    const double vib_hz = whole && t.vibrato_hz > 0 ? ctx.Fit(t.vibrato_hz) : t.vibrato_hz;
    // One semitone gives about 0.059, so the frequency swings by 5.9 percent each way.
    const double vib_k = std::pow(2.0, t.vibrato_semitones / 12.0) - 1;
    const double trem_hz = whole && t.tremolo_hz > 0 ? ctx.Fit(t.tremolo_hz) : t.tremolo_hz;
    const double fm_hz_fixed = whole && t.fm_ratio > 0 ? ctx.Fit(hz * t.fm_ratio) : 0;

    // Each partial has its own phase and, in a whole loop, its own fitted frequency, since an
    // uneven ratio would not close at the seam by itself.
    std::vector<double> partial_hz, partial_phase(t.partials.size(), 0.0);
    for (const Partial& p : t.partials) partial_hz.push_back(whole ? ctx.Fit(hz * p.ratio) : hz * p.ratio);
    // The number of random steps in one loop. Indices wrap at this count, so the last step blends
    // into the first.
    const std::int64_t noise_cycles =
        whole && t.pitch_given ? static_cast<std::int64_t>(hz * ctx.LoopSec() + 0.5) : 0;

    std::vector<float> buf(static_cast<std::size_t>(n_total), 0.0f);
    double phase = 0, fm_phase = 0, noise_phase = 0, gate_level = 0;
    for (std::int64_t n = 0; n < n_total; ++n) {
        const double time = static_cast<double>(n) / kSr;
        double env;
        if (n < gate) {
            env = time < attack ? 0.5 - 0.5 * std::cos(kPi * time / attack) : 1.0;
            // Falls exponentially towards the sustain level; after decay_sec less than 1 percent
            // of the distance is left.
            if (time >= attack && sustain < 1)
                env = sustain + (1 - sustain) * std::exp(-5 * (time - attack) / decay);
            // Remembered so the release starts from the level actually reached, even when the gate
            // closes during the attack.
            gate_level = env;
        } else {
            const double u = static_cast<double>(n - gate) / static_cast<double>(release_n);
            env = u < 1 ? gate_level * (0.5 + 0.5 * std::cos(kPi * u)) : 0.0;
        }
        // Oscillators keep running through silence so the phase stays continuous.
        double f = hz;
        // Moves evenly in pitch and then stays on the target: 400 to 100 Hz in one second passes
        // 200 at half a second.
        if (slide_to > 0) f = hz * std::pow(slide_to / hz, std::min(time / t.slide_sec, 1.0));
        const double bend = vib_hz > 0 ? 1 + vib_k * std::sin(2 * kPi * vib_hz * time) : 1.0;
        f *= bend;
        const double dt = f / kSr;
        double s = 0;
        if (!t.partials.empty()) {
            for (std::size_t k = 0; k < t.partials.size(); ++k) {
                // During a slide the partials follow f, which already contains the vibrato;
                // otherwise the prepared frequency needs the bend applied here.
                const double pf = (slide_to > 0 ? f * t.partials[k].ratio : partial_hz[k] * bend);
                // A partial too close to half the sample rate is muted to avoid aliasing, but its
                // phase still advances below, so it returns without a jump.
                if (pf < kSr * 0.45) {
                    double a = t.partials[k].amp;
                    // Ratio 1 is not damped. With damp 2, ratio 3 is down to e^-2, about 0.14,
                    // after half a second. Whole-loop sounds skip this because the seam would show
                    // the fading.
                    if (t.damp > 0 && !whole) a *= std::exp(-t.damp * (t.partials[k].ratio - 1) * time);
                    s += a * std::sin(2 * kPi * partial_phase[k]);
                }
                partial_phase[k] += pf / kSr;
                partial_phase[k] -= std::floor(partial_phase[k]);
            }
        } else if (t.wave == Wave::Noise) {
            if (!t.pitch_given) {
                const std::int64_t abs_n = ev.start + n;
                // Indexed by position in the loop, so the tail past the end repeats the very
                // values heard at the start and the crossfade blends identical noise.
                const std::int64_t idx = ctx.loop ? abs_n % ctx.loop_len : abs_n;
                s = Hashed(ev.seed, static_cast<std::uint64_t>(idx));
            } else {
                const auto i = static_cast<std::int64_t>(std::floor(noise_phase));
                const double fr = noise_phase - static_cast<double>(i);
                const std::int64_t i0 = noise_cycles > 0 ? i % noise_cycles : i;
                const std::int64_t i1 = noise_cycles > 0 ? (i + 1) % noise_cycles : i + 1;
                const double a = Hashed(ev.seed, static_cast<std::uint64_t>(i0));
                const double b = Hashed(ev.seed, static_cast<std::uint64_t>(i1));
                // Smoothstep between two random values: its slope is zero at both ends, so the
                // steps join without corners.
                s = a + (b - a) * (fr * fr * (3 - 2 * fr));
                noise_phase += std::min(dt, 1.0);
            }
        } else {
            double pm = 0;
            if (t.fm_ratio > 0 && t.fm_index > 0) {
                double index = t.fm_index;
                if (t.fm_decay_sec > 0 && !whole) index *= std::exp(-time / t.fm_decay_sec);
                // The modulator shifts the phase. The index is in radians and phases count in
                // cycles, hence the division by 2 pi.
                pm = index * std::sin(2 * kPi * fm_phase) / (2 * kPi);
                fm_phase += (whole ? fm_hz_fixed * bend : f * t.fm_ratio) / kSr;
                fm_phase -= std::floor(fm_phase);
            }
            double p = phase + pm;
            p -= std::floor(p);
            switch (t.wave) {
                case Wave::Sine:
                    s = std::sin(2 * kPi * p);
                    break;
                case Wave::Triangle: {
                    // The quarter-cycle offset makes the triangle start at 0 and rise, like the
                    // sine: p = 0 gives 0, 0.25 gives 1, 0.75 gives -1.
                    double q = p + 0.25;
                    q -= std::floor(q);
                    s = 1 - 4 * std::abs(q - 0.5);
                    break;
                }
                case Wave::Square: {
                    const double pw = t.pulse_width;
                    // q is the phase counted from the falling edge at pw, so each edge gets its
                    // own correction. Subtracting 2 * pw - 1 removes the constant offset: at pw
                    // 0.25 the levels become 1.5 and -0.5, which average to 0.
                    double q = p - pw + 1;
                    q -= std::floor(q);
                    s = (p < pw ? 1.0 : -1.0) + PolyBlep(p, dt) - PolyBlep(q, dt) - (2 * pw - 1);
                    break;
                }
                case Wave::Saw:
                    s = 2 * p - 1 - PolyBlep(p, dt);
                    break;
                case Wave::Noise:
                    break;
            }
            phase += dt;
            phase -= std::floor(phase);
        }
        // Starts at full level and dips to 1 - depth in the middle of each cycle.
        if (trem_hz > 0) s *= 1 - t.tremolo_depth * (0.5 - 0.5 * std::cos(2 * kPi * trem_hz * time));
        buf[static_cast<std::size_t>(n)] = static_cast<float>(s * env * t.gain * ev.gain);
    }
    for (const Filter& f : t.filters) OnePole(buf, f);
    if (t.echo.On()) ApplyEcho(buf, ev.echo_delay_sec, t.echo);
    return buf;
}

// Steps win over seconds. At 120 BPM with 4 steps per beat a step is 5512.5 samples, so "3st" is
// 0.375 s.
double EchoDelaySec(const Echo& e, double samples_per_step) {
    return e.delay_steps > 0 ? e.delay_steps * samples_per_step / kSr : e.delay_sec;
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

// The beat is rounded to whole samples (120 BPM gives 22050), so bars and loop length are exact
// sample counts. On failure *samples is not touched.
bool Render(const Recipe& r, std::vector<float>* samples, std::string* error) {
    const auto spb = static_cast<std::int64_t>(std::llround(kSr * 60.0 / r.tempo_bpm));  // samples per beat
    Context ctx;
    ctx.loop = r.loop;
    if (r.loop) {
        // Bars take precedence over a written length: 4 bars of 4 beats at 120 BPM make 352800
        // samples, or 8 s.
        ctx.loop_len = r.bars > 0 ? static_cast<std::int64_t>(r.bars) * r.beats_per_bar * spb
                                  : static_cast<std::int64_t>(std::llround(r.length_sec * kSr));
        if (ctx.loop_len < 64) return Fail(error, "the loop is too short");
    }
    const double recipe_step = static_cast<double>(spb) / r.steps_per_beat;

    std::vector<Event> events;
    for (std::size_t vi = 0; vi < r.voices.size(); ++vi) {
        const Voice& v = r.voices[vi];
        if (v.whole_loop && !r.loop)
            return Fail(error, "line " + std::to_string(v.line) + ": 'dur loop' needs a looping recipe");
        // One generator per voice, so a change to one voice's repeats leaves the others alone.
        // Jitter, spread and vary are drawn in this order even when they are zero, so turning one
        // on does not shift the others.
        Rng rng(Mix(r.seed * 1000003 + vi));
        for (int k = 0; k < v.repeat; ++k) {
            Event ev;
            ev.tone = &v.tone;
            double at = v.at_sec + k * v.every_sec + v.jitter_sec * rng.Signed();
            auto start = static_cast<std::int64_t>(std::llround(at * kSr));
            if (r.loop) {
                start %= ctx.loop_len;
                // The remainder keeps the sign of a start that jitter pushed below zero; in a loop
                // of 1000 samples -30 becomes 970. A one-shot starts at 0 instead.
                if (start < 0) start += ctx.loop_len;
            }
            ev.start = std::max<std::int64_t>(start, 0);
            ev.whole_loop = v.whole_loop;
            ev.gate = v.whole_loop ? ctx.loop_len : static_cast<std::int64_t>(std::llround(v.dur_sec * kSr));
            const double semis = k * v.step_semitones + v.spread_semitones * rng.Signed();
            ev.hz = v.tone.pitch_hz * std::pow(2.0, semis / 12.0);
            // The first repeat has the full gain, and vary can only make a hit quieter.
            ev.gain = std::pow(v.gain_each, k) * (1 - v.vary * rng.Unit());
            ev.seed = Mix(r.seed + 7919 * vi + 104729 * static_cast<std::uint64_t>(k));
            ev.echo_delay_sec = EchoDelaySec(v.tone.echo, recipe_step);
            events.push_back(ev);
        }
    }
    for (std::size_t ti = 0; ti < r.tracks.size(); ++ti) {
        const Track& tr = r.tracks[ti];
        const int sp = tr.steps_per_beat > 0 ? tr.steps_per_beat : r.steps_per_beat;
        const std::int64_t written = static_cast<std::int64_t>(tr.steps.size());
        // With bars given, the pattern repeats to fill the piece: 4 bars of 4 beats at 4 steps are
        // 64 steps, so 16 written steps play four times and 24 are refused. Without bars it plays
        // once.
        const std::int64_t total =
            r.bars > 0 ? static_cast<std::int64_t>(r.bars) * r.beats_per_bar * sp : written;
        const std::string where = "line " + std::to_string(tr.line) + ": track '" + tr.name + "' has " +
                                  std::to_string(written) + " steps; ";
        if (written > total) return Fail(error, where + "the piece has only " + std::to_string(total));
        if (total % written != 0)
            return Fail(error, where + "it must divide the " + std::to_string(total) + " steps of the piece");
        auto pos = [&](std::int64_t i) {
            return i * spb / sp;
        };  // exact: the last step ends on the loop length
        for (std::int64_t i = 0; i < total; ++i) {
            const Step& step = tr.steps[static_cast<std::size_t>(i % written)];
            if (step.kind != Step::Kind::Notes) continue;
            // j ends on the first step that is not a hold, so "C4 - - ." lasts three steps.
            std::int64_t j = i + 1;
            while (j < total && tr.steps[static_cast<std::size_t>(j % written)].kind == Step::Kind::Hold) ++j;
            // Each note of a chord is an event of its own with the same start and gate.
            for (std::size_t h = 0; h < step.hz.size(); ++h) {
                Event ev;
                ev.tone = &tr.tone;
                ev.start = pos(i);
                ev.gate =
                    static_cast<std::int64_t>(std::llround(static_cast<double>(pos(j) - pos(i)) * tr.gate));
                ev.hz = step.hz[h] > 0 ? step.hz[h] : tr.tone.pitch_hz;
                ev.gain = step.velocity;
                ev.seed = Mix(r.seed + 15485863 * (ti + 1) + 31 * static_cast<std::uint64_t>(i) + h);
                // A track counts echo steps on its own grid; voices and the recipe's echo use the
                // recipe's.
                ev.echo_delay_sec = EchoDelaySec(tr.tone.echo, static_cast<double>(spb) / sp);
                events.push_back(ev);
            }
        }
    }

    std::vector<float> timeline;
    for (const Event& ev : events) {
        const std::vector<float> buf = RenderEvent(ev, ctx);
        const auto start = static_cast<std::size_t>(ev.start);
        if (timeline.size() < start + buf.size()) timeline.resize(start + buf.size(), 0.0f);
        for (std::size_t i = 0; i < buf.size(); ++i) timeline[start + i] += buf[i];
    }
    // Runs before the fold below, so the echo's tail wraps around the loop too.
    if (r.echo.On()) ApplyEcho(timeline, EchoDelaySec(r.echo, recipe_step), r.echo);

    std::vector<float> out;
    if (r.loop) {
        // Everything that rings past the loop end sounds again at its start: the seam is seamless.
        out.assign(static_cast<std::size_t>(ctx.loop_len), 0.0f);
        // The modulo also handles a tail longer than the loop, which wraps several times.
        for (std::size_t i = 0; i < timeline.size(); ++i) out[i % out.size()] += timeline[i];
    } else {
        out = std::move(timeline);
        float loudest = 0;
        for (float x : out) loudest = std::max(loudest, std::abs(x));
        if (r.length_sec > 0) {
            out.resize(static_cast<std::size_t>(std::llround(r.length_sec * kSr)), 0.0f);
        } else {
            // Without a written length the sound ends at the last sample above a ten-thousandth of
            // the loudest (-80 dB), plus one millisecond.
            std::size_t last = 0;
            for (std::size_t i = 0; i < out.size(); ++i)
                if (std::abs(out[i]) > loudest * 1e-4f) last = i;
            out.resize(std::min(out.size(), last + 1 + static_cast<std::size_t>(0.001 * kSr)));
        }
        // i counts from the outer edge inwards, where the gain is 0. A fade longer than the sound
        // is cut to its length.
        auto fade = [&](double sec, bool at_end) {
            const auto n = std::min(out.size(), static_cast<std::size_t>(sec * kSr));
            for (std::size_t i = 0; i < n; ++i) {
                const double g = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(n));
                out[at_end ? out.size() - 1 - i : i] *= static_cast<float>(g);
            }
        };
        fade(r.fade_in_sec, false);
        // At least 3 ms, so that a sound cut off by 'length' does not end in a click.
        fade(std::max(r.fade_out_sec, 0.003), true);
    }
    // Measured after folding and fading, so the result really reaches the wanted peak: at -3 dB a
    // peak of 2 is scaled by 0.708 / 2 = 0.354. Near-silence is refused because dividing by it
    // would blow up residue.
    float peak = 0;
    for (float x : out) peak = std::max(peak, std::abs(x));
    if (!(peak > 1e-9f)) return Fail(error, "the recipe renders silence");
    const double scale = std::pow(10.0, r.peak_db / 20.0) / peak;
    for (float& x : out) x = static_cast<float>(x * scale);
    *samples = std::move(out);
    return true;
}

}  // namespace wobble::synth
