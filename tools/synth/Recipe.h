#pragma once
// A sound recipe in memory: header settings, free voices and sequenced tracks.
#include <cstdint>
#include <string>
#include <vector>

namespace wobble::synth {

inline constexpr int kSampleRate = 44100;

enum class Wave { Sine, Triangle, Square, Saw, Noise };
enum class FilterKind { LowPass, HighPass };

struct Partial {
    double ratio = 1;
    double amp = 1;
};

// One-pole filter; the cutoff glides exponentially from from_hz to to_hz over the voice.
struct Filter {
    FilterKind kind = FilterKind::LowPass;
    double from_hz = 0;
    double to_hz = 0;
};

// Feedback echo: each repeat is lowpassed a little so tails darken like a real room.
struct Echo {
    double delay_sec = 0;
    double delay_steps = 0;  // set instead of delay_sec when written as "3st"
    double feedback = 0;
    double mix = 0;
    bool On() const { return (delay_sec > 0 || delay_steps > 0) && mix > 0; }
};

// How one note or hit sounds; shared by voices and tracks.
struct Tone {
    Wave wave = Wave::Sine;
    double pitch_hz = 440;
    bool pitch_given = false;  // noise without a pitch is white; with one it is smoothed random steps
    double slide_to_hz = 0;    // 0 = no slide
    double slide_sec = 0;
    double attack_sec = 0.005;
    double decay_sec = 0;
    double sustain = 1;
    double release_sec = 0.05;
    double gain = 1;
    double pulse_width = 0.5;
    std::vector<Partial> partials;
    double damp = 0;  // higher partials die faster: exp(-damp * (ratio - 1) * t)
    double fm_ratio = 0;
    double fm_index = 0;
    double fm_decay_sec = 0;  // 0 = constant index
    double vibrato_hz = 0;
    double vibrato_semitones = 0;
    double tremolo_hz = 0;
    double tremolo_depth = 0;
    std::vector<Filter> filters;
    Echo echo;
};

// A sound event at a time, optionally repeated with random and stepped variation.
struct Voice {
    Tone tone;
    double at_sec = 0;
    double dur_sec = 0.2;
    bool whole_loop = false;  // lasts the whole loop, crossfaded with itself across the seam
    int repeat = 1;
    double every_sec = 0;
    double step_semitones = 0;
    double gain_each = 1;
    double jitter_sec = 0;
    double spread_semitones = 0;
    double vary = 0;
    int line = 0;
};

// One step of a track: rest, hold of the previous notes, or new notes (a chord has several).
struct Step {
    enum class Kind { Rest, Hold, Notes };
    Kind kind = Kind::Rest;
    std::vector<double> hz;  // 0 = the track's own pitch (a drum hit)
    double velocity = 1;
};

struct Track {
    std::string name;
    Tone tone;
    int steps_per_beat = 0;  // 0 = the recipe's
    double gate = 1;         // part of the written note length before the release starts
    std::vector<Step> steps;
    int line = 0;
};

struct Recipe {
    bool music = false;
    bool loop = false;
    double length_sec = 0;  // 0 = as long as the sound rings (one-shots) or bars (music)
    double tempo_bpm = 120;
    int steps_per_beat = 4;
    int beats_per_bar = 4;
    int bars = 0;
    double peak_db = -3;
    bool peak_given = false;
    std::uint64_t seed = 1;
    Echo echo;
    double fade_in_sec = 0;
    double fade_out_sec = 0;
    std::vector<Voice> voices;
    std::vector<Track> tracks;
};

// Parses recipe text. On failure returns false with "line N: reason" in *error.
bool ParseRecipe(const std::string& text, Recipe* out, std::string* error);

// A note name such as "C5", "F#4" or "Bb3" in Hz (A4 = 440); 0 when it is not a note name.
double NoteHz(const std::string& name);

}  // namespace wobble::synth
