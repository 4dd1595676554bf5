#pragma once
// The audio device on SDL2_mixer. Short clips are decoded whole; long ones (music) stream from their file
// while they play, so a clip in memory costs a cursor instead of its decoded samples.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/AudioDevice.h"

namespace wobble {

class SdlAudioDevice : public AudioDevice {
public:
    // Opens the output (through the named SDL audio driver, e.g. "dummy", when one is given). When it
    // cannot be opened the reason is logged once and the device stays silent: nothing loads.
    // PCM WAV files with more sample data than `stream_from_bytes` stream.
    explicit SdlAudioDevice(const std::string& driver = "", std::size_t stream_from_bytes = kStreamFromBytes);
    // Stops every sound and closes the output; players still held become silent.
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Whether the output opened.
    bool IsOpen() const;
    std::optional<AudioClipId> LoadClip(const std::string& path) override;
    std::unique_ptr<AudioPlayer> CreatePlayer(AudioClipId clip) override;

    // Mixing channels: this many sounds can play at once; a new one beyond them replaces the oldest.
    static constexpr int kChannels = 32;
    // About three seconds of the game's mono sounds: music and long jingles stream, effects do not.
    static constexpr std::size_t kStreamFromBytes = 256 * 1024;

    // Shared with the players, so a player outliving the device falls silent instead of crashing.
    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace wobble
