// The options, the exit question and the reset, played headless by scripts on the game screen.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/SqlitePreferencesStore.h"
#include "tests/support/GameRun.h"

namespace wobble {
namespace {

// A fast headless run of the game screen on the run's save (seeded when seed is given).
int RunGame(const test::GameRun& game, const std::string& script, int frames, const std::string& seed,
            const std::vector<std::string>& extra = {}) {
    // An empty seed lets a run continue on the save the previous run left, so one test can play
    // several launches of the same game.
    return game.Play({.frames = frames, .scene = "game", .seed = seed, .script = script, .extra = extra});
}

// Whether the switch drawn at canvas row y is on: its green track shows left of the knob; off, the
// white knob sits there.
bool SwitchDrawnOn(const std::string& png, int y) {
    SDL_Surface* raw = IMG_Load(png.c_str());
    // The failure is recorded here because a bare false would read as "switch off" and satisfy the
    // callers that expect exactly that.
    if (!raw) {
        ADD_FAILURE() << "no picture " << png;
        return false;
    }
    // RGBA32 fixes the byte order, so px[0], px[1] and px[2] below are red, green and blue
    // whatever format the picture was loaded in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    // Rows lie pitch bytes apart, which may be more than width times 4. The pointer reaches into
    // rgba, so that surface is freed only after the colours are read.
    const auto* px = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + 455 * 4;
    const bool green = px[1] > px[0] + 40 && px[1] > px[2] + 40;
    const bool white = px[0] > 240 && px[1] > 240 && px[2] > 240;
    SDL_FreeSurface(rgba);
    // A pixel that is neither colour fails the test, so a popup that never opened can't pass for a
    // switch that is off.
    EXPECT_TRUE(green || white) << png << " row " << y;
    return green;
}
// These serve directly as picture rows, so they hold only while the screenshot has the canvas's
// size.
constexpr int kSoundRowY = 306, kVibrationRowY = 514;

TEST(OptionsRun, SoundAndVibrationGoOffAndBackTheLanguageChangesAndTheScreenFollowsTheKeys) {
    const test::GameRun game("optionsrun");
    const std::string off = game.dir + "/off.png", restarted = game.dir + "/restarted.png",
                      on = game.dir + "/on.png";
    ASSERT_EQ(RunGame(game,
                      "at 30 tap @UI/ui_right/btn_option\n"
                      "at 60 tap @PopupOption/pop_option/btn_mute\n"
                      "at 70 tap @PopupOption/pop_option/btn_vibration\n",
                      100, R"({"isClear": 2, "firstName": "Pip", "petName": "Pip"})",
                      {"--screenshot", "95:" + off}),
              0);
    {
        // The block closes this store before the next run opens the same save.
        auto store = game.Store();
        EXPECT_EQ(store->GetInt("option_mute"), 1);
        // The two keys have opposite senses: off is 1 for option_mute but 0 for VIBRATION. The
        // fallback of 1 makes a missing key fail.
        EXPECT_EQ(store->GetInt("VIBRATION", 1), 0);
    }
    EXPECT_FALSE(SwitchDrawnOn(off, kSoundRowY));
    EXPECT_FALSE(SwitchDrawnOn(off, kVibrationRowY));

    // The next start reads the switches back; both go on again, then French is picked.
    ASSERT_EQ(RunGame(game,
                      "at 30 tap @UI/ui_right/btn_option\n"
                      "at 60 tap @PopupOption/pop_option/btn_mute\n"
                      "at 70 tap @PopupOption/pop_option/btn_vibration\n"
                      "at 100 tap @PopupOption/pop_option/btn_local\n"
                      "at 130 tap @PopupLocal/pop_local/btn_fr\n",
                      230, "", {"--screenshot", "59:" + restarted, "--screenshot", "95:" + on}),
              0);
    // Frame 59 is one before the first switch is tapped, so this picture shows what was loaded
    // from the save. Frame 95 falls after both taps and before the language popup opens at 100.
    EXPECT_FALSE(SwitchDrawnOn(restarted, kSoundRowY));
    EXPECT_FALSE(SwitchDrawnOn(restarted, kVibrationRowY));
    EXPECT_TRUE(SwitchDrawnOn(on, kSoundRowY));
    EXPECT_TRUE(SwitchDrawnOn(on, kVibrationRowY));
    auto store = game.Store();
    EXPECT_EQ(store->GetInt("option_mute", 1), 0);
    EXPECT_EQ(store->GetInt("VIBRATION"), 1);
    EXPECT_EQ(store->GetString("option_localizing"), "fr");
    const std::string log = game.Log();
    // The runs start on the game screen, so a title load in the log comes from picking the
    // language.
    EXPECT_NE(log.find("scene: loaded SceneTitle"), std::string::npos) << log;
}

TEST(OptionsRun, TheBackKeyOnTheGameScreenAsksAndYesQuits) {
    const test::GameRun game("exitrun");
    ASSERT_EQ(RunGame(game,
                      "at 30 key back\n"
                      "at 60 tap @PopupExit/pop_exit/btn_exit_no\n"
                      "at 90 key back\n"
                      "at 120 tap @PopupExit/pop_exit/btn_exit_yes\n",
                      600, R"({"isClear": 2})"),
              0);
    const std::string log = game.Log();
    EXPECT_NE(log.find("the player quit"), std::string::npos) << log;
    // Frames count from 0: the release comes on frame 122, which is the 123rd. The 600 asked for
    // is only an upper limit.
    EXPECT_NE(log.find("stopped after 123 frames"), std::string::npos)
        << log;  // tapped on 120, released 2 later
    const std::string events = game.Analytics();
    const auto first = events.find("\"popExit\""), no = events.find("\"popExit-no\""),
               yes = events.find("\"popExit-yes\"");
    EXPECT_NE(first, std::string::npos);
    EXPECT_LT(first, no);
    // npos is the largest value, so a missing "popExit-yes" would pass the order check below; a
    // missing "popExit-no" already fails it.
    EXPECT_NE(yes, std::string::npos);
    EXPECT_LT(no, yes);
}

TEST(OptionsRun, AResetFromOptionsLeavesAFreshGameThatKeepsTheAdRemoval) {
    const test::GameRun game("resetrun");
    ASSERT_EQ(RunGame(game,
                      "at 30 tap @UI/ui_right/btn_option\n"
                      "at 60 tap @PopupOption/pop_option/btn_reset\n"
                      "at 100 tap @PopupReset/root/btn_reset\n",
                      200,
                      R"({"isClear": 4, "firstName": "Pip", "petName": "Pip", "GoldManager.gem": 77,
                          "option_mute": 1, "UpgradeManager.data": "ball1=3;sec1=2", "ad_removed": 1})"),
              0);
    auto store = game.Store();
    EXPECT_EQ(store->GetInt("ad_removed"), 1);
    for (const char* key : {"isClear", "firstName", "petName", "GoldManager.gem", "option_mute"})
        EXPECT_FALSE(store->HasKey(key)) << key;
    // This key is still stored after the reset, unlike those above; if it were missing, the
    // fallback "none" would come back and fail.
    EXPECT_EQ(store->GetString("UpgradeManager.data", "none"), "");
    const std::string log = game.Log();
    EXPECT_NE(log.find("the game was reset; the ad removal was kept"), std::string::npos) << log;
    EXPECT_NE(log.find("scene: loaded SceneTitle"), std::string::npos) << log;
}

}  // namespace
}  // namespace wobble
