/*
 * Plays sounds through SDL_mixer, either from decoded chunks or, for large WAV files already in
 * the output's format, straight from disk. The device opens the mixer, loads clips and hands out
 * players; a player takes a channel and starts the clip's chunk, or a silent carrier whose channel
 * effect writes the file's samples over the silence. Device and players share one State, so a
 * player that outlives the device finds it closed and starts nothing. Tokens in that State tell a
 * player whether a channel still plays its own sound.
 */
#include "platform/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace wobble {

namespace {

// Where a streamed clip's samples are in its file: 16-bit PCM at the output's rate.
struct StreamSource {
    std::string path;
    Sint64 data_offset = 0;
    Sint64 data_bytes = 0;
    int channels = 1;
};

// A clip: decoded samples, or a file streamed while it plays.
struct Clip {
    Mix_Chunk* chunk = nullptr;
    StreamSource stream;
};

// One streamed instance, read by the mixer's thread: the channel plays a silent carrier chunk and an
// effect on the channel writes the file's samples over it. The mixer frees it when the channel stops.
struct StreamCursor {
    // Owned by the cursor and closed in Done.
    SDL_RWops* file = nullptr;
    StreamSource source;
    Sint64 pos = 0;  // bytes of sample data read
    int out_channels = 2;
    bool loop = false;

    // Writes exactly `frames` output frames: file samples as far as they last, going back to the
    // start when looping, then silence for whatever the end of the file or a failed read leaves
    // open.
    void Fill(Sint16* out, int frames) {
        // Bytes per frame in the file, 2 for mono and 4 for stereo; pos and data_bytes count
        // these, while `out` advances by output samples.
        const int in_frame = 2 * source.channels;
        while (frames > 0) {
            Sint64 left = (source.data_bytes - pos) / in_frame;
            // The pos > 0 test stops a looping file without one whole frame from rewinding for
            // ever.
            if (left <= 0 && loop && pos > 0) {
                pos = 0;
                if (SDL_RWseek(file, source.data_offset, RW_SEEK_SET) < 0) break;
                left = source.data_bytes / in_frame;
            }
            if (left <= 0) break;
            const int n = static_cast<int>(std::min<Sint64>(frames, left));
            const std::size_t got =
                SDL_RWread(file, out, static_cast<std::size_t>(in_frame), static_cast<std::size_t>(n));
            if (got == 0) break;
            pos += static_cast<Sint64>(got) * in_frame;
            // Mono to stereo in place, from the end so no sample is overwritten before it is copied.
            if (source.channels == 1 && out_channels == 2)
                for (int i = static_cast<int>(got) - 1; i >= 0; --i) out[2 * i] = out[2 * i + 1] = out[i];
            out += static_cast<std::ptrdiff_t>(got) * out_channels;
            frames -= static_cast<int>(got);
        }
        if (frames > 0) std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * out_channels, Sint16{0});
    }
    // The mixer gives the length in bytes: 4096 bytes of 16-bit stereo are 1024 frames.
    static void Effect(int, void* stream, int len, void* self) {
        auto* c = static_cast<StreamCursor*>(self);
        c->Fill(static_cast<Sint16*>(stream), len / (2 * c->out_channels));
    }
    // The mixer calls this when the channel's effects are removed, at the sound's end or on a
    // halt; StartStream calls it itself when the effect was never registered.
    static void Done(int, void* self) {
        auto* c = static_cast<StreamCursor*>(self);
        if (c->file) SDL_RWclose(c->file);
        delete c;
    }
};

// The top byte is made unsigned before the shift, since as an int a value of 0x80 or more would
// run into the sign bit.
std::uint32_t Le32(const Uint8* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const Uint8* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The sample data of a 16-bit PCM WAV file at `rate` with 1 or 2 channels, if it is one.
std::optional<StreamSource> ReadWavLayout(const std::string& path, int rate) {
    SDL_RWops* f = SDL_RWFromFile(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::optional<StreamSource> found;
    Uint8 head[12];
    bool format_ok = false;
    StreamSource src;
    src.path = path;
    if (SDL_RWread(f, head, 1, 12) == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
        std::memcmp(head + 8, "WAVE", 4) == 0) {
        Uint8 chunk[8];
        // Goes from chunk to chunk until "data". The format must have been read by then; otherwise
        // nothing is found and LoadClip decodes the file whole.
        while (SDL_RWread(f, chunk, 1, 8) == 8) {
            const std::uint32_t size = Le32(chunk + 4);
            const Sint64 body = SDL_RWtell(f);
            if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
                Uint8 fmt[16];
                if (SDL_RWread(f, fmt, 1, 16) != 16) break;
                src.channels = Le16(fmt + 2);
                // Format tag 1 is plain PCM. The rate must equal the output's because streamed
                // samples are not resampled.
                format_ok = Le16(fmt) == 1 && (src.channels == 1 || src.channels == 2) &&
                            static_cast<int>(Le32(fmt + 4)) == rate && Le16(fmt + 14) == 16;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                src.data_offset = body;
                // The header may claim more than a cut-off file holds, so the size is capped at
                // the bytes really there.
                src.data_bytes = std::min<Sint64>(size, SDL_RWsize(f) - body);
                if (format_ok) found = src;
                break;
            }
            // RIFF chunks are padded to an even length: a body of 5 bytes at offset 100 puts the
            // next header at 106.
            if (SDL_RWseek(f, body + size + (size & 1), RW_SEEK_SET) < 0) break;
        }
    }
    SDL_RWclose(f);
    return found;
}

}  // namespace

// Held by shared pointer from the device and each player. Once the device is gone, open is false
// and players make no more mixer calls.
struct SdlAudioDevice::State {
    bool open = false;
    std::size_t stream_from_bytes = 0;
    int out_channels = 2;
    bool can_stream = false;  // the output takes 16-bit samples at the files' byte order
    int rate = 44100;
    // Held by pointer so that a Clip keeps its address while the vector grows; players store that
    // raw address.
    std::vector<std::unique_ptr<Clip>> clips;
    // A few milliseconds of silence that streamed instances play, rewritten by their effect.
    static constexpr int kCarrierFrames = 1024;
    // The carrier chunk points into this buffer without copying it, so it must not be resized or
    // freed while the carrier is in use.
    std::vector<Sint16> carrier_samples;
    Mix_Chunk* carrier = nullptr;
    // Which player instance last started on each channel: a channel that finished and was taken by
    // another sound no longer belongs to the first.
    std::vector<std::uint64_t> owner;
    // Starts at 1 because 0 in owner means that no instance has used the channel.
    std::uint64_t next_token = 1;
};

namespace {

// Has one main sound, which Play restarts, and any number of overlapping one-shots. Every later
// call on a channel first checks Alive, so a player does not touch a channel another sound has
// taken over.
class SdlPlayer : public AudioPlayer {
public:
    SdlPlayer(std::shared_ptr<SdlAudioDevice::State> state, const Clip* clip)
        : state_(std::move(state)), clip_(clip) {}
    ~SdlPlayer() override { Stop(); }

    void SetVolume(float volume) override {
        volume_ = std::max(volume, 0.0f);
        ApplyAll();
    }
    float Volume() const override { return volume_; }
    // Read only by Play, so a change does not affect a sound already running.
    void SetLoop(bool loop) override { loop_ = loop; }
    bool Loop() const override { return loop_; }
    void SetMute(bool mute) override {
        mute_ = mute;
        ApplyAll();
    }
    bool Mute() const override { return mute_; }

    // The old main sound is halted first, so a player does not overlap itself here; when no new
    // one can start, main_ ends up empty.
    void Play() override {
        if (main_ && Alive(*main_)) Mix_HaltChannel(main_->channel);
        main_ = Start(loop_ ? -1 : 0, 1.0f);
    }
    void PlayOneShot(float volume_scale) override {
        // Forgets finished shots on each call, which keeps the list from growing.
        std::erase_if(shots_, [&](const Instance& i) { return !Alive(i); });
        if (auto shot = Start(0, std::max(volume_scale, 0.0f))) shots_.push_back(*shot);
    }
    void Stop() override {
        if (main_ && Alive(*main_)) Mix_HaltChannel(main_->channel);
        for (const Instance& i : shots_)
            if (Alive(i)) Mix_HaltChannel(i.channel);
        main_.reset();
        shots_.clear();
    }
    bool IsPlaying() const override {
        if (main_ && Alive(*main_)) return true;
        return std::any_of(shots_.begin(), shots_.end(), [&](const Instance& i) { return Alive(i); });
    }

private:
    struct Instance {
        int channel = -1;
        std::uint64_t token = 0;
        float scale = 1;
    };

    // The open test comes first, so neither owner nor the mixer is asked after the device closed.
    // The token test fails once another instance has started on the channel.
    bool Alive(const Instance& i) const {
        return state_->open && state_->owner[static_cast<std::size_t>(i.channel)] == i.token &&
               Mix_Playing(i.channel) != 0;
    }
    int ChannelVolume(float scale) const {
        if (mute_) return 0;
        // The product is clamped, then rounded to the mixer's 0 to 128: volume 2 with scale 0.25
        // gives 0.5, which is 64.
        return static_cast<int>(std::clamp(volume_ * scale, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
    }
    void ApplyAll() {
        if (main_ && Alive(*main_)) Mix_Volume(main_->channel, ChannelVolume(main_->scale));
        for (const Instance& i : shots_)
            if (Alive(i)) Mix_Volume(i.channel, ChannelVolume(i.scale));
    }
    // Starts the clip on a channel and returns the handle to it; nullopt when the device is
    // closed, no channel can be had or the start fails. loops counts repeats after the first pass,
    // with -1 for endless.
    std::optional<Instance> Start(int loops, float scale) {
        if (!state_->open || !clip_) return std::nullopt;
        // Pick the channel first so its volume is right from the first sample.
        int channel = -1;
        for (int c = 0; c < SdlAudioDevice::kChannels && channel < 0; ++c)
            if (Mix_Playing(c) == 0) channel = c;
        if (channel < 0) {
            // With every channel busy, the sound that has played longest is cut off; halting it
            // also frees its stream cursor, if it had one.
            channel = Mix_GroupOldest(-1);
            if (channel < 0) return std::nullopt;
            Mix_HaltChannel(channel);
        }
        Mix_Volume(channel, ChannelVolume(scale));
        if (!clip_->chunk && !StartStream(channel, &loops)) return std::nullopt;
        if (Mix_PlayChannel(channel, clip_->chunk ? clip_->chunk : state_->carrier, loops) < 0) {
            Log::Warn("audio", std::string("cannot start a sound: ") + Mix_GetError());
            Mix_UnregisterAllEffects(channel);  // a stream's cursor goes with it
            return std::nullopt;
        }
        // Recording a fresh token makes the channel's previous handle count as finished, even in
        // another player.
        Instance i{channel, state_->next_token++, scale};
        state_->owner[static_cast<std::size_t>(channel)] = i.token;
        return i;
    }

    // Puts a cursor on the (stopped) channel before it starts, so the first samples mixed are the file's;
    // the carrier repeats for as long as the file lasts, or for ever when looping.
    bool StartStream(int channel, int* loops) {
        auto* cursor = new StreamCursor;
        cursor->source = clip_->stream;
        cursor->out_channels = state_->out_channels;
        // Must be read before loops is replaced by the carrier count below.
        cursor->loop = *loops < 0;
        cursor->file = SDL_RWFromFile(cursor->source.path.c_str(), "rb");
        if (!cursor->file || SDL_RWseek(cursor->file, cursor->source.data_offset, RW_SEEK_SET) < 0 ||
            Mix_RegisterEffect(channel, StreamCursor::Effect, StreamCursor::Done, cursor) == 0) {
            // The effect is not registered on this path, so the mixer will not free the cursor and
            // it is freed here by hand.
            Log::Warn("audio", "cannot stream " + cursor->source.path + ": " + SDL_GetError());
            StreamCursor::Done(channel, cursor);
            return false;
        }
        if (!cursor->loop) {
            // Rounds up to whole carriers, less the first pass: 3000 frames need 3 carriers of
            // 1024, so loops becomes 2 and Fill pads the last 72 frames with silence.
            const Sint64 frames = cursor->source.data_bytes / (2 * cursor->source.channels);
            constexpr int kCarrier = SdlAudioDevice::State::kCarrierFrames;
            *loops = std::max(0, static_cast<int>((frames + kCarrier - 1) / kCarrier) - 1);
        }
        return true;
    }

    std::shared_ptr<SdlAudioDevice::State> state_;
    const Clip* clip_;
    float volume_ = 1;
    bool loop_ = false;
    bool mute_ = false;
    std::optional<Instance> main_;
    std::vector<Instance> shots_;
};

}  // namespace

// Each early return leaves open false, and the object stays usable: LoadClip then answers nullopt
// and nothing plays.
SdlAudioDevice::SdlAudioDevice(const std::string& driver, std::size_t stream_from_bytes)
    : state_(std::make_shared<State>()) {
    state_->stream_from_bytes = stream_from_bytes;
    if (!driver.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warn("audio", std::string("no audio output (") + SDL_GetError() + "); the game runs silent");
        return;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Warn("audio",
                  std::string("cannot open the audio output (") + Mix_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kChannels);
    state_->owner.assign(kChannels, 0);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Asks what the mixer really runs at. The stream effect copies file samples unconverted, so
    // streaming is allowed only for little-endian 16-bit output with one or two channels.
    if (Mix_QuerySpec(&rate, &format, &channels) != 0) {
        state_->rate = rate;
        state_->out_channels = channels;
        state_->can_stream = format == AUDIO_S16LSB && (channels == 1 || channels == 2);
    }
    state_->carrier_samples.assign(static_cast<std::size_t>(State::kCarrierFrames) * state_->out_channels, 0);
    state_->carrier = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(state_->carrier_samples.data()),
                                        static_cast<Uint32>(state_->carrier_samples.size() * sizeof(Sint16)));
    if (!state_->carrier) state_->can_stream = false;
    state_->open = true;
    const char* name = SDL_GetCurrentAudioDriver();
    Log::Info("audio", std::string("output open on the ") + (name ? name : "?") + " driver");
}

SdlAudioDevice::~SdlAudioDevice() {
    if (!state_->open) return;
    // Halting comes first: it ends the streams, closing their files, and leaves no channel playing
    // a chunk that is about to be freed.
    Mix_HaltChannel(-1);
    state_->open = false;
    for (auto& c : state_->clips)
        if (c->chunk) Mix_FreeChunk(c->chunk);
    state_->clips.clear();
    // Frees only the chunk's header; the samples belong to carrier_samples.
    if (state_->carrier) Mix_FreeChunk(state_->carrier);
    state_->carrier = nullptr;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::IsOpen() const {
    return state_->open;
}

std::optional<AudioClipId> SdlAudioDevice::LoadClip(const std::string& path) {
    if (!state_->open) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    auto clip = std::make_unique<Clip>();
    const auto bytes = std::filesystem::file_size(path, ec);
    // The file size is a cheap first test that spares small files the header walk; the sample data
    // alone must then exceed the limit too. A stereo file is not streamed to a mono output,
    // because Fill can widen mono but not mix down.
    if (state_->can_stream && !ec && bytes > state_->stream_from_bytes)
        if (auto layout = ReadWavLayout(path, state_->rate);
            layout && layout->data_bytes > static_cast<Sint64>(state_->stream_from_bytes) &&
            layout->channels <= state_->out_channels)
            clip->stream = *layout;
    // An empty path marks a clip that is not streamed, so it is decoded whole into memory.
    if (clip->stream.path.empty()) {
        clip->chunk = Mix_LoadWAV(path.c_str());
        if (!clip->chunk) {
            Log::Warn("audio", "cannot read " + path + ": " + Mix_GetError());
            return std::nullopt;
        }
    }
    state_->clips.push_back(std::move(clip));
    // The id is the clip's index. Clips are only appended while the device lives, so ids stay
    // valid, and loading the same path twice gives two clips.
    return static_cast<AudioClipId>(state_->clips.size() - 1);
}

std::unique_ptr<AudioPlayer> SdlAudioDevice::CreatePlayer(AudioClipId clip) {
    // An id outside the list gives a null player, which the caller has to expect.
    if (clip < 0 || static_cast<std::size_t>(clip) >= state_->clips.size()) return nullptr;
    return std::make_unique<SdlPlayer>(state_, state_->clips[static_cast<std::size_t>(clip)].get());
}

}  // namespace wobble
