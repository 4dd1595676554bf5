#pragma once
// Background music and sound effects by id, one cached player per sound, the mute option, and silence
// while the application is in the background.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/AudioDevice.h"
#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "services/HapticManager.h"

namespace wobble {

class SoundManager {
public:
    // Music volume when a caller asks for none (a negative volume).
    static constexpr float BGM_VOLUME_MAX = 0.55f;
    // Folder of the sound resources: an id plays the resource PATH + id.
    static constexpr const char* PATH = "Sounds/";
    // The coin-drop loop of a running gold counter.
    static constexpr const char* CANDROP_ID = "sound_can_loop";
    // Real seconds the coin-drop loop runs on after the last PlayCandropLoop.
    static constexpr double CANDROP_HOLD_SEC = 1.5;

    // The manager ("[SoundManager]"), created on first use with the stored mute option applied.
    static SoundManager& GetInstance();
    // Drops the manager with its players (a new platform, e.g. between tests).
    static void DestroyInstance();
    // Where resource paths resolve: "<dir>/Sounds/<id>.wav". Empty (the default) means the assets
    // folder next to the game. Takes effect for sounds not looked up yet.
    static void SetAssetsDir(const std::string& dir);
    // Points the economy's sound links at this manager.
    static void InstallLinks();

    // Vibrates for the sound first (even when effects are off or muted; haptic absent = the id's
    // default level, None = no vibration), then plays the effect at volume unless effects are off.
    // Overlapping one-shots sound on top of each other; otherwise the effect restarts. The player, or
    // nullptr when effects are off or the sound is missing.
    AudioPlayer* PlaySFX(const std::string& id, float volume = 1, bool isLoop = false, bool overlap = false,
                         std::optional<HapticManager::Level> haptic = std::nullopt);
    // Makes id the music at volume (negative: BGM_VOLUME_MAX; 0 while music is off). When it already
    // is the music only its volume changes; otherwise the old music stops and this one starts.
    AudioPlayer* PlayBGM(const std::string& id, float volume = -1, bool isLoop = true);
    // Stops the music and forgets it.
    void StopBGM();
    // Stops every instance of the sound id.
    void Stop(const std::string& id);

    // Keeps the coin-drop loop running (starting it when silent) until CANDROP_HOLD_SEC of real time
    // pass without another call. Nothing while effects are off.
    void PlayCandropLoop();
    // Stops the coin-drop loop at once.
    void StopCandropLoop();

    // Applies the player's mute option: muted players keep their volumes, so unmuting restores them.
    void ApplyMute(bool mute);

    // Music on: "BGM" is 1. Writing it also sets the music's volume.
    bool isEnableBGM() const;
    void SetEnableBGM(bool enabled);
    // Effects on: "SOUND" is 1.
    bool isEnableSFX() const;
    void SetEnableSFX(bool enabled);
    // Voice on: "VOICE" is 1 (nothing plays voice yet).
    bool isEnableVoice() const;
    void SetEnableVoice(bool enabled);

    // The cached player for a resource path, created on first use; a missing sound is remembered as
    // nullptr, so its file is looked for only once.
    AudioPlayer* GetSound(const std::string& path);
    // Loads the resource at path into a new silent player (volume 0); nullptr when there is none.
    std::unique_ptr<AudioPlayer> GetNewSound(const std::string& path);

    // The current music's player, or nullptr.
    AudioPlayer* CurrentBgm() const { return currentBgm; }
    // Whether the application is in the background (and not already muted by the option).
    bool FocusMute() const { return focusMute; }

    ~SoundManager();

private:
    SoundManager();
    AudioPlayer* Play(const std::string& path, float volume, bool isLoop, bool overlap);
    bool MutedNow() const { return _muteVolume <= 0 || focusMute; }
    void ApplyMuteFlags();
    void SetFocusMute(bool background);
    void RecomputeBgmVolume();
    std::string FileFor(const std::string& path) const;

    std::map<std::string, std::unique_ptr<AudioPlayer>> dic;
    AudioPlayer* currentBgm = nullptr;
    float _bgmBaseVolume = BGM_VOLUME_MAX;
    float _bgmVolume = BGM_VOLUME_MAX;
    float _sfxVolume = 1;
    float _voiceVolume = 1;
    float _muteVolume = 1;
    std::optional<TimerId> canLoopStopTween;
    bool focusMute = false;
    std::string assets_dir;
    ScopedConnection pause_;
    ScopedConnection focus_;
};

}  // namespace wobble
