#include "progression/EscapeSequence.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/scene/Node.h"
#include "platform/ui/Text.h"
#include "scene/SceneGame.h"
#include "tests/support/EscapeSaves.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GameFixture.h"
#include "tests/support/GameSceneFixture.h"
#include "tests/support/KilledAtWriteStore.h"

namespace wobble {
namespace {

class EscapeSequenceTest : public test::GameFixture {};

TEST_F(EscapeSequenceTest, AStoryEscapePaidButNotRewardedIsCompletedOnceOnTheNextStart) {
    struct Case {
        const char* what;
        int stage;
        const char* upgrades;
        bool mended;
    };
    const Case cases[] = {
        {"killed during the sequence", 4, "ball1=1;key=1", true},
        {"killed between the payment and the stage", 2, "ball1=1;key=1", true},
        {"a save at stage 4 that never bought it", 4, "ball1=1", false},
        {"rewarded already", 5, "ball1=1;key=1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_prefs.DeleteAll();
        test::ResetGameState();
        memory_prefs.SetInt("isClear", c.stage);
        memory_prefs.SetString("UpgradeManager.data", c.upgrades);
        EXPECT_EQ(EscapeSequence::MendInterruptedStoryEscape(), c.mended);
        EXPECT_FALSE(EscapeSequence::MendInterruptedStoryEscape());  // never twice
        EXPECT_EQ(GoldManager::GetInstance().Key(), c.mended ? 10 : 0);
        EXPECT_EQ(memory_prefs.GetInt("GoldManager.key", 0), c.mended ? 10 : 0);
        EXPECT_EQ(GameData::IsClear(), c.mended ? 5 : c.stage);
    }
}

int DiskInt(const std::map<std::string, PreferencesStore::Value>& disk, const std::string& key) {
    auto it = disk.find(key);
    return it == disk.end() ? 0 : std::get<int>(it->second);
}

// Killed after every possible number of writes, a doubled escape leaves on disk either the whole escape
// (gems paid, double keys, the run reset, counted) or nothing of it.
TEST_F(EscapeSequenceTest, AKillDuringTheDoubledEscapeKeepsAllOfItOrNone) {
    const std::map<std::string, PreferencesStore::Value> start = {
        {"isClear", 5}, {"GoldManager.gem", 500}, {"GoldManager.key", 3},
        {"UpgradeManager.data", test::ProgressTwentyUpgrades(3)}};
    bool saw_none = false, saw_all = false;
    for (int landing = 0; landing < 40; ++landing) {
        SCOPED_TRACE("writes landed " + std::to_string(landing));
        test::KilledAtWriteStore killed(start, landing);
        prefs = &killed;
        test::ResetGameState();
        Install();
        GameData::IsUserEscape = true;
        GameData::IsDoubleEscape = true;
        EscapeSequence::OnEnding2DarkComplete();
        ASSERT_EQ(GoldManager::GetInstance().Key(), 3 + 2 * 325);  // what the running game shows
        const auto& disk = killed.Disk();
        const bool all = DiskInt(disk, "count_escape2") == 1;
        EXPECT_EQ(DiskInt(disk, "GoldManager.key"), all ? 653 : 3);
        const auto data = std::get<std::string>(disk.at("UpgradeManager.data"));
        EXPECT_EQ(data.find("quality1") == std::string::npos, all) << data;
        EXPECT_EQ(DiskInt(disk, "GoldManager.gem"), all ? 0 : 500);
        (all ? saw_all : saw_none) = true;
        test::ResetGameState();
        prefs = &memory_prefs;
        Install();
    }
    EXPECT_TRUE(saw_none);
    EXPECT_TRUE(saw_all);
}

class EscapeWalkTest : public test::GameSceneFixture {
protected:
    void SetUp() override {
        audio.exists = [](const std::string&) { return true; };
        audio_device = &audio;
        vibration_device = &motor;
        GameSceneFixture::SetUp();
        test::ResetSoundState();
    }
    void TearDown() override {
        test::ResetSoundState();
        GameSceneFixture::TearDown();
    }
    bool Played(const char* id) const { return audio.PlayerFor(id) != nullptr; }

    test::FakeAudioDevice audio;
    test::FakeVibration motor;
};

// Frame by frame through the walk: the key rides in the chick's beak from the pick-up to the door, the
// door opens with its own sound and stays open while the chick walks out to the cheering.
TEST_F(EscapeWalkTest, TheChickCarriesTheKeyToTheDoorWhichStandsOpenWhileItWalksOut) {
    OpenGame(2, "ball1=1");
    if (HasFatalFailure()) return;
    Node* area = game->node()->Find("scrollview/area");
    Node* held = area->Find("pet/petCustom/body_root/face/hold_key");
    Node* open = area->Find("door/door_state_open");
    Node* leaf = area->Find("door/door_state_shake");
    ASSERT_TRUE(held && open && leaf);
    EXPECT_FALSE(held->ActiveInHierarchy());

    motor.pulses.clear();
    game->PlayEscape();
    // The opening chime and the applause buzz once, the applause's strong pulse only.
    EXPECT_EQ(motor.pulses, (std::vector<std::pair<int, int>>{{80, 255}}));
    auto* seq = game->node()->GetComponent<EscapeSequence>();
    ASSERT_NE(seq, nullptr);
    using Step = EscapeSequence::Step;
    std::map<Step, int> frames_in;
    for (int frame = 0; frame < 1200 && seq->CurrentStep() != Step::Dark; ++frame) {
        const Step step = seq->CurrentStep();
        ++frames_in[step];
        SCOPED_TRACE("frame " + std::to_string(frame) + ", step " + std::to_string(static_cast<int>(step)));
        const bool carrying = step == Step::WalkToDoor || step == Step::BeforeDoor || step == Step::DoorShake;
        ASSERT_EQ(held->ActiveInHierarchy(), carrying);
        if (step == Step::Happy || step == Step::WalkOut) {
            ASSERT_TRUE(open->ActiveInHierarchy());
            ASSERT_FALSE(leaf->ActiveInHierarchy());
            ASSERT_TRUE(Played("door_open"));
        }
        if (step == Step::WalkOut) {
            ASSERT_TRUE(Played("sound_cheer"));
        }
        Frames(1, 1.0 / 30);
    }
    ASSERT_EQ(seq->CurrentStep(), Step::Dark);
    for (Step step : {Step::WalkToDoor, Step::Happy, Step::WalkOut}) EXPECT_GT(frames_in[step], 0);
    // The key button came with the one key found, and counts the reward's keys once they are paid.
    Node* count = game->node()->Find("btns_bottom/btn_key/image/viewKey/tf_key");
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->ActiveInHierarchy());
    EXPECT_EQ(count->GetComponent<Text>()->text, "1");
    EscapeSequence::OnEnding2DarkComplete();
    EXPECT_EQ(count->GetComponent<Text>()->text, "10");

    // The room comes back with the door shut, at once on the chick back in its place.
    EscapeSequence::FinishEscape(*game);
    Node* pet = area->Find("pet");
    EXPECT_FLOAT_EQ(pet->position.x, game->pet_pos_x);
    EXPECT_FLOAT_EQ(area->position.x, -pet->position.x);
    Frames(5, 1.0 / 30);
    EXPECT_FALSE(open->ActiveInHierarchy());
    EXPECT_TRUE(leaf->ActiveInHierarchy());
    EXPECT_FALSE(held->ActiveInHierarchy());
}

}  // namespace
}  // namespace wobble
