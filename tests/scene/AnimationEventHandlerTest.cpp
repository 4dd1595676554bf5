/*
 * Plays a small parsed clip and checks which of its labels and events reach the relay's listeners,
 * and in what order. The fixture puts the player and the relay on one node, and the listeners
 * write what they hear into one shared list as "kind:argument". Tests move time with Seconds and
 * compare that list, so a missing, extra or misplaced call shows up.
 */
#include "scene/AnimationEventHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/scene/World.h"

namespace wobble {
namespace {

// At 10 fps: "pet@jump" is frames 1..5 once with its events, "idle" 6..10 loops.
constexpr const char* kClip = R"({
  "fps": 10, "frames": 10,
  "labels": {"pet@jump": {"frames": "1..5"}, "idle": {"frames": "6..10", "loop": true}},
  "events": [{"frame": 2, "name": "event", "arg": "Hit"}, {"frame": 3, "name": "sound_start", "arg": "sound_bike"},
             {"frame": 3, "name": "land", "arg": "sound_knock"}, {"frame": 4, "name": "sound_stop", "arg": "sound_bike"}]
})";

class AnimationEventHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Get().Reset();
        Log::SetQuiet(true);
        Node* n = World::Get().SceneRoot().CreateChild("petCustom");
        player = n->AddComponent<ClipPlayer>();
        std::vector<std::string> errors;
        player->SetClip(Clips::Parse(kClip, "test.json", &errors));
        ASSERT_TRUE(errors.empty()) << errors.front();
        relay = n->AddComponent<AnimationEventHandler>();
        // Returns a listener that keeps its own copy of the kind pointer, which stays valid
        // because string literals live as long as the program.
        auto log = [this](const char* kind) {
            return [this, kind](const std::string& s) { heard.push_back(std::string(kind) + ":" + s); };
        };
        relay->OnStart.Add(log("start"));
        relay->OnFinish.Add(log("finish"));
        relay->OnEvent.Add(log("event"));
        relay->OnSoundStart.Add(log("sound_start"));
        relay->OnSoundStop.Add(log("sound_stop"));
    }
    void TearDown() override {
        World::Get().Reset();
        Log::SetQuiet(false);
    }
    void Seconds(float sec) {
        // Adding 0.5 rounds to the nearest whole frame instead of cutting down: 0.1 s gives 6
        // updates.
        for (int i = 0; i < static_cast<int>(sec * 60 + 0.5f); ++i) World::Get().Update(1.0f / 60);
    }

    ClipPlayer* player = nullptr;
    AnimationEventHandler* relay = nullptr;
    std::vector<std::string> heard;
};

TEST_F(AnimationEventHandlerTest, StateNames) {
    struct Case {
        const char* label;
        const char* state;
    };
    // The state is what follows the first '@', so a later one stays in the name; a label without
    // any is used whole.
    const Case cases[] = {{"pet@jump", "jump"}, {"idle", "idle"}, {"a@b@c", "b@c"}, {"@x", "x"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(AnimationEventHandler::StateName(c.label), c.state) << c.label;
    EXPECT_EQ(relay->CurrentStateName(), "");
}

TEST_F(AnimationEventHandlerTest, RelaysALabelFromStartToFinish) {
    player->Play("pet@jump");
    Seconds(1);
    // Five frames at 10 fps last 0.5 s, so one second covers the whole label. The "land" event on
    // frame 3 reaches none of the five listeners and leaves no entry.
    const std::vector<std::string> expected = {"start:jump", "event:Hit", "sound_start:sound_bike",
                                               "sound_stop:sound_bike", "finish:jump"};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(relay->CurrentStateName(), "jump");
}

TEST_F(AnimationEventHandlerTest, EveryPlayIsAStartButLoopPassesAreNot) {
    // Replaying the same label from its finish is a new start.
    int replays = 0;
    relay->OnFinish.Add([&](const std::string&) {
        // Only the first finish replays the label; the second finds the counter at 1 and lets it
        // rest, so two runs fit in the 2 s below.
        if (replays++ < 1) player->Play("pet@jump");
    });
    player->Play("pet@jump");
    Seconds(2);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "start:jump"), 2);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "finish:jump"), 2);

    heard.clear();
    player->Play("idle");
    Seconds(2);  // four passes of the loop
    player->Play("idle", 0.5f);
    Seconds(0.1f);
    player->Stop();
    Seconds(0.1f);
    // One start per Play call, and no finish from a loop pass or from Stop.
    EXPECT_EQ(heard, (std::vector<std::string>{"start:idle", "start:idle"}));

    // A frame held at speed 0 is no start.
    heard.clear();
    player->Play("pet@jump", 0.5f, 0.0f);
    Seconds(0.5f);
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace wobble
