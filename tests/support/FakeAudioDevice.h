#pragma once
// A speaker and a vibration motor that only remember what they were told, and a fixture that
// installs them over the usual clean game world.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Vibration.h"
#include "services/SoundManager.h"
#include "tests/support/GameFixture.h"

namespace wobble::test {

class FakePlayer : public AudioPlayer {
public:
    explicit FakePlayer(std::string file) : file(std::move(file)) {}
    void SetVolume(float v) override { volume = v; }
    float Volume() const override { return volume; }
    void SetLoop(bool l) override { loop = l; }
    bool Loop() const override { return loop; }
    void SetMute(bool m) override { mute = m; }
    bool Mute() const override { return mute; }
    void Play() override {
        ++starts;
        main_playing = true;
    }
    void PlayOneShot(float volume_scale) override { shots.push_back(volume_scale); }
    void Stop() override {
        main_playing = false;
        shots.clear();
    }
    bool IsPlaying() const override { return main_playing || !shots.empty(); }
    // Instances sounding now.
    int Sounding() const { return (main_playing ? 1 : 0) + static_cast<int>(shots.size()); }

    std::string file;
    float volume = 1;
    bool loop = false;
    bool mute = false;
    int starts = 0;  // Play calls: each starts the clip from its beginning
    bool main_playing = false;
    std::vector<float> shots;  // volume scales of the one-shots still sounding
};

class FakeAudioDevice : public AudioDevice {
public:
    // A clip loads when its file exists (by default: on disk).
    std::optional<AudioClipId> LoadClip(const std::string& path) override;
    std::unique_ptr<AudioPlayer> CreatePlayer(AudioClipId clip) override;
    // The player made for the sound id ("<...>/Sounds/<id>.wav"), or nullptr.
    FakePlayer* PlayerFor(const std::string& id) const;

    std::function<bool(const std::string& path)> exists;
    std::map<std::string, int> loads;  // LoadClip calls by path
    std::vector<std::string> clips;
    std::vector<FakePlayer*> players;  // owned by whoever asked for them
};

class FakeVibration : public Vibration {
public:
    bool Available() override { return available; }
    void Vibrate(int duration_ms, int amplitude) override { pulses.emplace_back(duration_ms, amplitude); }
    bool available = true;
    std::vector<std::pair<int, int>> pulses;  // (ms, amplitude) in order
};

// Drops the sound manager with its players and forgets earlier vibrations.
void ResetSoundState();

#ifdef WOBBLE_BINARY_DIR
// GameFixture plus the fake speaker and motor, the sounds of this build, and fresh sound and
// vibration managers for each test. Only the test binary knows the build folder, so it is inline.
class SoundFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        InstallWithAudio(&audio);
        ResetSoundState();
        SoundManager::SetAssetsDir(BuiltAssetsDir());
    }
    void TearDown() override {
        ResetSoundState();
        SoundManager::SetAssetsDir("");
        GameFixture::TearDown();
    }
    // Installs the services again with the speaker given (the fake one by default).
    void InstallWithAudio(AudioDevice* device) {
        audio_device = device;
        vibration_device = &vibration;
        Install();
    }
    // The build's assets folder, where the synthesised sounds are.
    static std::string BuiltAssetsDir() { return std::string(WOBBLE_BINARY_DIR) + "/assets"; }

    FakeAudioDevice audio;
    FakeVibration vibration;
};
#endif

}  // namespace wobble::test
