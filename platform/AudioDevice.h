#pragma once
// The speaker: clips loaded from files, each played through its own player.
#include <memory>
#include <optional>
#include <string>

namespace wobble {

using AudioClipId = int;

// One player holds one clip. Volumes are 0..1 (louder requests are clamped by the device); the mute
// flag silences every instance without touching the volume, so unmuting restores it.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Applies to the running instances too (a one-shot sounds at this volume times its own).
    virtual void SetVolume(float volume) = 0;
    virtual float Volume() const = 0;
    // Takes effect at the next Play.
    virtual void SetLoop(bool loop) = 0;
    virtual bool Loop() const = 0;
    virtual void SetMute(bool mute) = 0;
    virtual bool Mute() const = 0;
    // Starts the clip from its beginning as the player's main instance, replacing a running one.
    virtual void Play() = 0;
    // Starts one more instance, once, on top of whatever is playing, at volume_scale times the volume.
    virtual void PlayOneShot(float volume_scale) = 0;
    // Stops every instance of this player.
    virtual void Stop() = 0;
    // True while any instance of this player still sounds.
    virtual bool IsPlaying() const = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Loads the sound file at path; nullopt when it is missing or unreadable.
    virtual std::optional<AudioClipId> LoadClip(const std::string& path) = 0;
    // A new silent player holding the clip (volume 1, no loop, not muted); nullptr for an unknown clip.
    virtual std::unique_ptr<AudioPlayer> CreatePlayer(AudioClipId clip) = 0;
};

}  // namespace wobble
