/*
 * Plays effects, music and the coin loop through the one shared sound manager and checks what
 * reaches the audio players and the vibration. Apart from one test on an SDL device, the players
 * are fakes that record starts, overlapping shots, volume and mute. The manager keeps a player
 * once it is loaded, so a test can fetch it by id and watch what later calls do to it. Pausing,
 * focus and elapsed time are driven through the fixture's loop. Volume and mute are separate
 * states, and several tests depend on one leaving the other alone.
 */
#include "services/SoundManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/EconomyLinks.h"
#include "economy/GameData.h"
#include "platform/SdlAudioDevice.h"
#include "tests/support/FakeAudioDevice.h"

namespace wobble {
namespace {

using Level = HapticManager::Level;
using Pulse = std::pair<int, int>;

// Every sound the game plays by id.
const char* const kSoundIds[] = {
    "sound_applause",
    "sound_cash",
    "sound_cannot",
    "sound_bonus",
    "sound_healing",
    "sound_grow",
    "sound_key",
    "sound_chick",
    "sound_hit",
    "sound_hit1",
    "sound_hit2",
    "sound_hit3",
    "sound_knock",
    "sound_can",
    "sound_zip2",
    "sound_snare",
    "door",
    "door_open",
    "sound_cheer",
    "sound_btn1",
    "sound_btn2",
    "sound_lv20",
    "sound_ending",
    "sound_killing",
    "sound_walzer",
    "washing",
    "saw",
    "sound_can_loop",
    "sound_bgm_fever",
    "sound_bgm_title",
    "sound_bgm_game",
};

class SoundManagerTest : public test::SoundFixture {
protected:
    SoundManager& Sound() { return SoundManager::GetInstance(); }
    test::FakePlayer* Player(const std::string& id) { return audio.PlayerFor(id); }
};

TEST_F(SoundManagerTest, EverySoundLoadsAndPlaysOnTheSdlDeviceWithoutASoundCard) {
    // SDL's dummy driver opens without hardware, so real files are loaded and played even on a
    // machine with no sound card.
    SdlAudioDevice device("dummy");
    ASSERT_TRUE(device.IsOpen());
    // Puts the SDL device in place of the fixture's fake for this test, so the fake's records say
    // nothing here.
    InstallWithAudio(&device);
    for (const char* id : kSoundIds) {
        SCOPED_TRACE(id);
        AudioPlayer* player = Sound().GetSound(std::string(SoundManager::PATH) + id);
        ASSERT_NE(player, nullptr);
        EXPECT_FLOAT_EQ(player->Volume(), 0);  // created silent
    }
    // The arguments after the id are volume, loop, overlap and haptic level.
    AudioPlayer* chick = Sound().PlaySFX("sound_chick", 2, false, true, Level::None);
    ASSERT_NE(chick, nullptr);
    EXPECT_TRUE(chick->IsPlaying());
    AudioPlayer* music = Sound().PlayBGM("sound_bgm_title", 0.5f);
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->IsPlaying());
    music->SetMute(true);
    EXPECT_TRUE(music->IsPlaying());  // muted, not stopped
    Sound().StopBGM();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(Sound().PlaySFX("sound_nope"), nullptr);
    // The device is a local that dies when this body ends, before the fixture's TearDown, so the
    // players cannot be left for that to clear.
    test::ResetSoundState();  // the players go before the device
}

// Effect, overlapping effect, music and stop all meet the same missing name, and the file is still
// asked for a single time: the failure is remembered like a loaded sound.
TEST_F(SoundManagerTest, MissingSoundIsNoneAndLookedForOnce) {
    EXPECT_EQ(Sound().PlaySFX("sound_nope"), nullptr);
    EXPECT_EQ(Sound().PlaySFX("sound_nope", 1, false, true), nullptr);
    EXPECT_EQ(Sound().PlayBGM("sound_nope"), nullptr);
    EXPECT_EQ(Sound().CurrentBgm(), nullptr);
    Sound().Stop("sound_nope");
    const std::string file = BuiltAssetsDir() + "/Sounds/sound_nope.wav";
    // Indexing the map adds a zero entry for an unknown key, so a wrong path here would fail this
    // check and also make the size 2 below.
    EXPECT_EQ(audio.loads[file], 1);
    ASSERT_EQ(audio.loads.size(), 1u);
}

// An absent level means the sound's own default, while None is an explicit wish for no vibration.
// Cash shows the difference: no level gives the pulse {40, 120}, None gives nothing, and Large
// replaces the default with {80, 255}.
TEST_F(SoundManagerTest, EffectsVibrateFirstEvenWhenSilent) {
    struct Case {
        const char* name;
        const char* id;
        std::optional<Level> haptic;
        bool loop;
        bool effects_on;
        std::vector<Pulse> expected;
        bool plays;
    };
    const Case cases[] = {
        {"cash with its default level", "sound_cash", std::nullopt, false, true, {{40, 120}}, true},
        {"cash with None", "sound_cash", Level::None, false, true, {}, true},
        {"cash told Large", "sound_cash", Level::Large, false, true, {{80, 255}}, true},
        {"a click has no default", "sound_btn1", std::nullopt, false, true, {}, true},
        {"loops never vibrate", "washing", Level::Large, true, true, {}, true},
        {"effects off: vibrates, plays nothing",
         "sound_cash",
         std::nullopt,
         false,
         false,
         {{40, 120}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, as the option outlives a single play and the last case turns it
        // off.
        Sound().SetEnableSFX(c.effects_on);
        // Pulses pile up in the fake, so they are cleared to leave just this case's own for the
        // comparison.
        vibration.pulses.clear();
        loop.Step(1);
        AudioPlayer* player = Sound().PlaySFX(c.id, 1, c.loop, false, c.haptic);
        EXPECT_EQ(vibration.pulses, c.expected);
        // A null player is the expected answer when effects are off, although the vibration has
        // already gone out.
        EXPECT_EQ(player != nullptr, c.plays);
    }
}

TEST_F(SoundManagerTest, OverlappingPlaysSoundTogetherOthersRestart) {
    Sound().PlaySFX("sound_chick", 2, false, true);
    Sound().PlaySFX("sound_chick", 2, false, true);
    test::FakePlayer* chick = Player("sound_chick");
    ASSERT_NE(chick, nullptr);
    // Overlapping plays are recorded as separate shots, each carrying its own volume of 2. The
    // player's volume stays at 1 and its main instance is never started.
    EXPECT_EQ(chick->shots, (std::vector<float>{2, 2}));
    EXPECT_FLOAT_EQ(chick->volume, 1);
    EXPECT_EQ(chick->starts, 0);

    // Without overlap the second call starts the same instance over: two starts, but one sound
    // heard.
    Sound().PlaySFX("sound_hit", 0.3f);
    Sound().PlaySFX("sound_hit", 0.3f);
    test::FakePlayer* hit = Player("sound_hit");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->starts, 2);
    EXPECT_EQ(hit->Sounding(), 1);
    EXPECT_FLOAT_EQ(hit->volume, 0.3f);
    EXPECT_FALSE(hit->loop);

    // A loop asked to overlap still restarts: one instance, looping.
    Sound().PlaySFX("washing", 2, true, true);
    Sound().PlaySFX("washing", 2, true, true);
    EXPECT_EQ(Player("washing")->starts, 2);
    EXPECT_EQ(Player("washing")->Sounding(), 1);
    EXPECT_TRUE(Player("washing")->loop);
}

// Asking for the music that is already running must not start it from the beginning, so the start
// count stays at 1 while the volume moves from 0.5 to 0.3.
TEST_F(SoundManagerTest, MusicAlreadyPlayingOnlyChangesItsVolume) {
    AudioPlayer* title = Sound().PlayBGM("sound_bgm_title", 0.5f);
    test::FakePlayer* fake_title = Player("sound_bgm_title");
    ASSERT_NE(fake_title, nullptr);
    EXPECT_EQ(title, Sound().CurrentBgm());
    EXPECT_EQ(fake_title->starts, 1);
    EXPECT_TRUE(fake_title->loop);
    EXPECT_FLOAT_EQ(fake_title->volume, 0.5f);

    EXPECT_EQ(Sound().PlayBGM("sound_bgm_title", 0.3f), title);
    EXPECT_EQ(fake_title->starts, 1);
    EXPECT_FLOAT_EQ(fake_title->volume, 0.3f);

    Sound().PlayBGM("sound_bgm_game");  // no volume: the default
    // Changing to other music stops the old piece, so two never run together.
    EXPECT_FALSE(fake_title->main_playing);
    test::FakePlayer* game = Player("sound_bgm_game");
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->main_playing);
    EXPECT_FLOAT_EQ(game->volume, SoundManager::BGM_VOLUME_MAX);

    // Music switched off plays at volume 0 and comes back at the asked volume.
    Sound().SetEnableBGM(false);
    EXPECT_FLOAT_EQ(game->volume, 0);
    // Asked for while music is off, 0.3 is remembered but not heard. Switching music on again
    // applies it, in place of the default volume used before.
    Sound().PlayBGM("sound_bgm_game", 0.3f);
    EXPECT_FLOAT_EQ(game->volume, 0);
    Sound().SetEnableBGM(true);
    EXPECT_FLOAT_EQ(game->volume, 0.3f);
    // One start through off, a repeated request and on again: the switch works on volume and
    // leaves the music running.
    EXPECT_EQ(game->starts, 1);

    Sound().StopBGM();
    EXPECT_FALSE(game->main_playing);
    EXPECT_EQ(Sound().CurrentBgm(), nullptr);
}

TEST_F(SoundManagerTest, MutedByOptionStaysMutedThroughBackgroundAndBack) {
    // The option is set before either player exists, so both have to pick up the mute when they
    // are created.
    GameData::SetOptionMute(true);
    Sound().PlayBGM("sound_bgm_title", 0.5f);
    Sound().PlaySFX("sound_cash");
    test::FakePlayer* music = Player("sound_bgm_title");
    test::FakePlayer* cash = Player("sound_cash");
    ASSERT_TRUE(music && cash);
    EXPECT_TRUE(music->mute && cash->mute);

    loop.SetPaused(true);
    loop.SetFocused(false);
    // Paused and out of focus, yet no focus mute is noted, because the option had already muted
    // everything. Otherwise coming back would lift a mute that the player chose.
    EXPECT_FALSE(Sound().FocusMute());
    loop.SetFocused(true);
    loop.SetPaused(false);
    EXPECT_TRUE(music->mute && cash->mute);

    Sound().ApplyMute(false);
    EXPECT_FALSE(music->mute || cash->mute);
    EXPECT_FLOAT_EQ(music->volume, 0.5f);  // muting never touched the volume
    EXPECT_FLOAT_EQ(cash->volume, 1);
}

TEST_F(SoundManagerTest, BackgroundSilencesEverythingUntilTheGameReturns) {
    Sound().PlayBGM("sound_bgm_game", 0.3f);
    Sound().PlaySFX("sound_key");
    test::FakePlayer* music = Player("sound_bgm_game");
    test::FakePlayer* key = Player("sound_key");
    ASSERT_TRUE(music && key);
    EXPECT_FALSE(music->mute || key->mute);

    // A pause is enough to mute, and further down a loss of focus is too; each is lifted by its
    // own return.
    loop.SetPaused(true);
    EXPECT_TRUE(Sound().FocusMute());
    EXPECT_TRUE(music->mute && key->mute);
    Sound().PlaySFX("sound_cash");  // a sound started in the background starts muted
    EXPECT_TRUE(Player("sound_cash")->mute);
    loop.SetPaused(false);
    // The cash sound was created during the pause, so the return has to reach players that did not
    // exist when the mute began.
    EXPECT_FALSE(music->mute || key->mute || Player("sound_cash")->mute);

    loop.SetFocused(false);
    EXPECT_TRUE(music->mute);
    loop.SetFocused(true);
    EXPECT_FALSE(music->mute);
    EXPECT_FLOAT_EQ(music->volume, 0.3f);
}

TEST_F(SoundManagerTest, CoinLoopRunsWhileFedAndStopsOnRealTime) {
    loop.SetTimeScale(0);  // a frozen game clock must not keep the coins pouring
    Sound().PlayCandropLoop();
    test::FakePlayer* coins = Player("sound_can_loop");
    ASSERT_NE(coins, nullptr);
    EXPECT_TRUE(coins->main_playing && coins->loop);
    EXPECT_FLOAT_EQ(coins->volume, 0.3f);

    // Fed again after 1.0 s, the loop counts from zero. It still runs 1.4 s after that feed, 2.4 s
    // after the first, and has stopped at 1.6 s, so the limit lies between 1.4 and 1.6 s.
    loop.Step(1.0);
    Sound().PlayCandropLoop();
    EXPECT_EQ(coins->starts, 1);  // fed in time: no restart
    loop.Step(1.4);
    EXPECT_TRUE(coins->main_playing);
    loop.Step(0.2);
    EXPECT_FALSE(coins->main_playing);

    // A feed after the loop has run out starts it anew, which is the second start.
    Sound().PlayCandropLoop();
    EXPECT_EQ(coins->starts, 2);
    Sound().StopCandropLoop();
    EXPECT_FALSE(coins->main_playing);

    Sound().SetEnableSFX(false);
    // With effects off a feed starts nothing, so the count stays at 2.
    Sound().PlayCandropLoop();
    EXPECT_EQ(coins->starts, 2);
}

TEST_F(SoundManagerTest, EconomySoundsGoThroughTheManager) {
    // Connects the economy's sound links to the manager; it has to come before the links calls
    // below.
    SoundManager::InstallLinks();
    links::PlaySound("sound_can", 0.3f, false);
    test::FakePlayer* can = Player("sound_can");
    ASSERT_NE(can, nullptr);
    EXPECT_TRUE(can->main_playing);
    EXPECT_FLOAT_EQ(can->volume, 0.3f);
    EXPECT_TRUE(vibration.pulses.empty());

    // The last argument asks for vibration. The call above passed false and left no pulse; true
    // gives this sound's default, {20, 40}.
    links::PlaySound("sound_can", 1, true);
    EXPECT_EQ(vibration.pulses, (std::vector<Pulse>{{20, 40}}));

    links::PlayCandropLoop();
    ASSERT_NE(Player("sound_can_loop"), nullptr);
    EXPECT_TRUE(Player("sound_can_loop")->main_playing);
}

}  // namespace
}  // namespace wobble
