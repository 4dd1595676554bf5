/*
 * Plays sounds through one player per resource path, kept in dic and created by GetSound on the
 * first request. PlaySFX, PlayBGM and PlayCandropLoop start their sounds through Play, which sets
 * mute, volume and looping first. Silence comes about in two ways: the mute option and the
 * background state meet in MutedNow and set the players' mute flags, while turning music off sets
 * its volume to 0 and leaves it running. currentBgm points into dic, whose entries stay until the
 * manager goes.
 */
#include "services/SoundManager.h"

#include "economy/EconomyLinks.h"
#include "economy/GameData.h"
#include "platform/DesktopWindow.h"
#include "platform/Log.h"
#include "platform/Services.h"

namespace wobble {

namespace {

std::unique_ptr<SoundManager>& Instance() {
    static std::unique_ptr<SoundManager> instance;
    return instance;
}

std::string& AssetsDirOverride() {
    static std::string dir;
    return dir;
}

}  // namespace

SoundManager& SoundManager::GetInstance() {
    auto& instance = Instance();
    if (!instance) instance.reset(new SoundManager());
    return *instance;
}

void SoundManager::DestroyInstance() {
    Instance().reset();
}

// The folder is kept outside the manager, so it can be set before first use and outlasts
// DestroyInstance. Paths already in dic keep their entry, including those remembered as missing.
void SoundManager::SetAssetsDir(const std::string& dir) {
    AssetsDirOverride() = dir;
    if (Instance()) Instance()->assets_dir = dir.empty() ? FindAssetsDir() : dir;
}

void SoundManager::InstallLinks() {
    Links().play_sound = [](const std::string& id, float volume, bool vibrate) {
        GetInstance().PlaySFX(id, volume, false, false,
                              vibrate ? std::nullopt : std::optional(HapticManager::Level::None));
    };
    Links().play_candrop_loop = [] { GetInstance().PlayCandropLoop(); };
}

SoundManager::SoundManager() {
    assets_dir = AssetsDirOverride().empty() ? FindAssetsDir() : AssetsDirOverride();
    if (assets_dir.empty()) Log::Warn("sound", "no assets folder found; the game runs silent");
    FrameLoop& loop = Services::Loop();
    // The callbacks capture this, which holds because pause_ and focus_ are members and their
    // connections end with the manager.
    pause_ = loop.OnApplicationPause.Add([this](bool paused) { SetFocusMute(paused); });
    focus_ = loop.OnApplicationFocus.Add([this](bool focused) { SetFocusMute(!focused); });
    ApplyMute(GameData::OptionMute());
}

SoundManager::~SoundManager() {
    // The pending stop timer captures this too, so it must not fire after the manager is gone.
    if (canLoopStopTween) Services::Loop().Cancel(*canLoopStopTween);
}

AudioPlayer* SoundManager::PlaySFX(const std::string& id, float volume, bool isLoop, bool overlap,
                                   std::optional<HapticManager::Level> haptic) {
    HapticManager::OnSound(id, isLoop, haptic);
    if (!isEnableSFX()) return nullptr;
    return Play(PATH + id, _sfxVolume * volume, isLoop, overlap);
}

AudioPlayer* SoundManager::PlayBGM(const std::string& id, float volume, bool isLoop) {
    // The wanted volume is kept apart from the effective one, so music switched off and on again
    // finds its level: -1 gives a base of 0.55, and _bgmVolume is 0 while music is off and 0.55
    // once it is on.
    _bgmBaseVolume = volume < 0 ? BGM_VOLUME_MAX : volume;
    RecomputeBgmVolume();
    AudioPlayer* player = GetSound(PATH + id);
    // The null test matters when the sound is missing and no music plays: both pointers are then
    // null and would compare equal.
    if (player && player == currentBgm) {
        player->SetVolume(_bgmVolume);
        player->SetMute(MutedNow());
        return player;
    }
    if (currentBgm) currentBgm->Stop();
    currentBgm = Play(PATH + id, _bgmVolume, isLoop, false);
    return currentBgm;
}

void SoundManager::StopBGM() {
    if (currentBgm) currentBgm->Stop();
    currentBgm = nullptr;
}

void SoundManager::Stop(const std::string& id) {
    if (AudioPlayer* player = GetSound(PATH + id)) player->Stop();
}

void SoundManager::PlayCandropLoop() {
    if (!isEnableSFX()) return;
    // Called with every tick of gold: the path and the stop timer keep their storage.
    static const std::string path = std::string(PATH) + CANDROP_ID;
    AudioPlayer* player = GetSound(path);
    if (player && !player->IsPlaying()) Play(path, _sfxVolume * 0.3f, true, false);
    FrameLoop& loop = Services::Loop();
    // Each call moves the same timer: calls at 0 s and 1 s stop the loop at 2.5 s. A new timer is
    // made only when there is none or Reschedule fails.
    if (canLoopStopTween && loop.Reschedule(*canLoopStopTween, CANDROP_HOLD_SEC)) return;
    // Unscaled time: a slowed or frozen game clock must not leave the coins pouring.
    canLoopStopTween = loop.Delay(
        CANDROP_HOLD_SEC,
        [this] {
            canLoopStopTween.reset();
            if (AudioPlayer* p = GetSound(std::string(PATH) + CANDROP_ID)) p->Stop();
        },
        TimeKind::Unscaled);
}

void SoundManager::StopCandropLoop() {
    if (canLoopStopTween) Services::Loop().Cancel(*canLoopStopTween);
    canLoopStopTween.reset();
    if (AudioPlayer* p = GetSound(std::string(PATH) + CANDROP_ID)) p->Stop();
}

void SoundManager::ApplyMute(bool mute) {
    _muteVolume = mute ? 0.0f : 1.0f;
    if (currentBgm) currentBgm->SetVolume(_bgmVolume);
    ApplyMuteFlags();
}

bool SoundManager::isEnableBGM() const {
    return Services::Prefs().GetInt("BGM", 1) == 1;
}

void SoundManager::SetEnableBGM(bool enabled) {
    Services::Prefs().SetInt("BGM", enabled ? 1 : 0);
    RecomputeBgmVolume();
    // The factor keeps music at 0 while the mute option is on; ApplyMute(false) later puts the
    // full _bgmVolume back.
    if (currentBgm) currentBgm->SetVolume(_muteVolume * _bgmVolume);
}

bool SoundManager::isEnableSFX() const {
    return Services::Prefs().GetInt("SOUND", 1) == 1;
}

void SoundManager::SetEnableSFX(bool enabled) {
    Services::Prefs().SetInt("SOUND", enabled ? 1 : 0);
}

bool SoundManager::isEnableVoice() const {
    return Services::Prefs().GetInt("VOICE", 1) == 1;
}

void SoundManager::SetEnableVoice(bool enabled) {
    Services::Prefs().SetInt("VOICE", enabled ? 1 : 0);
}

AudioPlayer* SoundManager::GetSound(const std::string& path) {
    if (auto it = dic.find(path); it != dic.end()) return it->second.get();
    auto player = GetNewSound(path);
    if (!player) Log::Warn("sound", "no sound " + path + " (" + FileFor(path) + "); it stays silent");
    return dic.emplace(path, std::move(player)).first->second.get();
}

std::unique_ptr<AudioPlayer> SoundManager::GetNewSound(const std::string& path) {
    if (assets_dir.empty()) return nullptr;
    AudioDevice& device = Services::Audio();
    const std::optional<AudioClipId> clip = device.LoadClip(FileFor(path));
    if (!clip) return nullptr;
    std::unique_ptr<AudioPlayer> player = device.CreatePlayer(*clip);
    if (player) player->SetVolume(0);
    return player;
}

AudioPlayer* SoundManager::Play(const std::string& path, float volume, bool isLoop, bool overlap) {
    AudioPlayer* player = GetSound(path);
    if (!player) return nullptr;
    // A player created after the last ApplyMuteFlags has not received the flag yet, so it is set
    // at each start.
    player->SetMute(MutedNow());
    if (!overlap || isLoop) {
        if (player->IsPlaying()) player->Stop();
        player->SetVolume(volume);
        player->SetLoop(isLoop);
        player->Play();
    } else {
        player->SetLoop(false);
        // GetNewSound leaves the player at volume 0, so it is raised here and the one-shot's own
        // loudness comes from the argument.
        player->SetVolume(1);
        player->PlayOneShot(volume);
    }
    return player;
}

void SoundManager::ApplyMuteFlags() {
    const bool muted = MutedNow();
    for (auto& [path, player] : dic)
        if (player) player->SetMute(muted);
}

void SoundManager::SetFocusMute(bool background) {
    // With the option already muting, focusMute stays false and MutedNow is still true through
    // _muteVolume.
    focusMute = background && _muteVolume > 0;
    ApplyMuteFlags();
}

void SoundManager::RecomputeBgmVolume() {
    _bgmVolume = isEnableBGM() ? _bgmBaseVolume : 0.0f;
}

std::string SoundManager::FileFor(const std::string& path) const {
    return assets_dir + "/" + path + ".wav";
}

}  // namespace wobble
