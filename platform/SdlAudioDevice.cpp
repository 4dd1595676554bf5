#include "platform/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/Log.h"

namespace wobble {

struct SdlAudioDevice::State {
    bool open = false;
    std::vector<Mix_Chunk*> chunks;
    // Which player instance last started on each channel: a channel that finished and was taken by
    // another sound no longer belongs to the first.
    std::vector<std::uint64_t> owner;
    std::uint64_t next_token = 1;
};

namespace {

class SdlPlayer : public AudioPlayer {
public:
    SdlPlayer(std::shared_ptr<SdlAudioDevice::State> state, Mix_Chunk* chunk)
        : state_(std::move(state)), chunk_(chunk) {}
    ~SdlPlayer() override { Stop(); }

    void SetVolume(float volume) override {
        volume_ = std::max(volume, 0.0f);
        ApplyAll();
    }
    float Volume() const override { return volume_; }
    void SetLoop(bool loop) override { loop_ = loop; }
    bool Loop() const override { return loop_; }
    void SetMute(bool mute) override {
        mute_ = mute;
        ApplyAll();
    }
    bool Mute() const override { return mute_; }

    void Play() override {
        if (main_ && Alive(*main_)) Mix_HaltChannel(main_->channel);
        main_ = Start(loop_ ? -1 : 0, 1.0f);
    }
    void PlayOneShot(float volume_scale) override {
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

    bool Alive(const Instance& i) const {
        return state_->open && state_->owner[static_cast<std::size_t>(i.channel)] == i.token &&
               Mix_Playing(i.channel) != 0;
    }
    int ChannelVolume(float scale) const {
        if (mute_) return 0;
        return static_cast<int>(std::clamp(volume_ * scale, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
    }
    void ApplyAll() {
        if (main_ && Alive(*main_)) Mix_Volume(main_->channel, ChannelVolume(main_->scale));
        for (const Instance& i : shots_)
            if (Alive(i)) Mix_Volume(i.channel, ChannelVolume(i.scale));
    }
    std::optional<Instance> Start(int loops, float scale) {
        if (!state_->open || !chunk_) return std::nullopt;
        // Pick the channel first so its volume is right from the first sample.
        int channel = -1;
        for (int c = 0; c < SdlAudioDevice::kChannels && channel < 0; ++c)
            if (Mix_Playing(c) == 0) channel = c;
        if (channel < 0) {
            channel = Mix_GroupOldest(-1);
            if (channel < 0) return std::nullopt;
            Mix_HaltChannel(channel);
        }
        Mix_Volume(channel, ChannelVolume(scale));
        if (Mix_PlayChannel(channel, chunk_, loops) < 0) {
            Log::Warn("audio", std::string("cannot start a sound: ") + Mix_GetError());
            return std::nullopt;
        }
        Instance i{channel, state_->next_token++, scale};
        state_->owner[static_cast<std::size_t>(channel)] = i.token;
        return i;
    }

    std::shared_ptr<SdlAudioDevice::State> state_;
    Mix_Chunk* chunk_;
    float volume_ = 1;
    bool loop_ = false;
    bool mute_ = false;
    std::optional<Instance> main_;
    std::vector<Instance> shots_;
};

}  // namespace

SdlAudioDevice::SdlAudioDevice(const std::string& driver) : state_(std::make_shared<State>()) {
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
    state_->open = true;
    const char* name = SDL_GetCurrentAudioDriver();
    Log::Info("audio", std::string("output open on the ") + (name ? name : "?") + " driver");
}

SdlAudioDevice::~SdlAudioDevice() {
    if (!state_->open) return;
    Mix_HaltChannel(-1);
    state_->open = false;
    for (Mix_Chunk* c : state_->chunks) Mix_FreeChunk(c);
    state_->chunks.clear();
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
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        Log::Warn("audio", "cannot read " + path + ": " + Mix_GetError());
        return std::nullopt;
    }
    state_->chunks.push_back(chunk);
    return static_cast<AudioClipId>(state_->chunks.size() - 1);
}

std::unique_ptr<AudioPlayer> SdlAudioDevice::CreatePlayer(AudioClipId clip) {
    if (clip < 0 || static_cast<std::size_t>(clip) >= state_->chunks.size()) return nullptr;
    return std::make_unique<SdlPlayer>(state_, state_->chunks[static_cast<std::size_t>(clip)]);
}

}  // namespace wobble
