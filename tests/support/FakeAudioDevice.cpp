/*
 * Stands in for the audio device by keeping clip paths in a list and remembering the players it
 * hands out, so tests can look up a player by sound id. The caller owns the players, so the stored
 * pointers are valid only while it keeps them.
 */
#include "tests/support/FakeAudioDevice.h"

#include <filesystem>

#include "services/HapticManager.h"
#include "services/SoundManager.h"

namespace wobble::test {

std::optional<AudioClipId> FakeAudioDevice::LoadClip(const std::string& path) {
    // Counts failed loads as well.
    ++loads[path];
    std::error_code ec;
    const bool there = exists ? exists(path) : std::filesystem::is_regular_file(path, ec);
    if (!there) return std::nullopt;
    clips.push_back(path);
    // The id is the clip's index: the first path loaded gets 0.
    return static_cast<AudioClipId>(clips.size() - 1);
}

std::unique_ptr<AudioPlayer> FakeAudioDevice::CreatePlayer(AudioClipId clip) {
    if (clip < 0 || static_cast<std::size_t>(clip) >= clips.size()) return nullptr;
    auto player = std::make_unique<FakePlayer>(clips[static_cast<std::size_t>(clip)]);
    players.push_back(player.get());
    return player;
}

FakePlayer* FakeAudioDevice::PlayerFor(const std::string& id) const {
    const std::string tail = "/Sounds/" + id + ".wav";
    for (FakePlayer* p : players)
        if (p->file.size() >= tail.size() &&
            p->file.compare(p->file.size() - tail.size(), tail.size(), tail) == 0)
            return p;
    return nullptr;
}

void ResetSoundState() {
    SoundManager::DestroyInstance();
    HapticManager::Reset();
}

}  // namespace wobble::test
