/*
 * Parses small text scripts and feeds them frame by frame through a FrameLoop to a scene with one
 * visible and one hidden button node. Parse refuses malformed lines by number; Feed then acts on
 * the lines due on a frame and returns false with an error if a node path cannot be pressed.
 * Touches arrive through the global Input, so the tests judge them by button clicks, the pointer
 * position or a probe that records where a drag began and ended.
 */
#include "platform/scene/InputScript.h"

#include <gtest/gtest.h>

#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/scene/Input.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/EngineComponents.h"

namespace wobble {
namespace {

// Where a press lands and where the drag that follows ends.
struct PointerProbe : Component, PointerHandler, RaycastTarget {
    // Both answers are true so that a press stops at the probe's node and the drag that follows is
    // reported to it.
    bool BlocksPointer() const override { return true; }
    bool HandlesDrag() const override { return true; }
    void OnPointerDown(PointerEvent& e) override { down = e.position; }
    void OnEndDrag(PointerEvent& e) override { up = e.position; }
    // The start values lie far outside the canvas, so a handler that was not called cannot pass
    // for a real position.
    Vec2 down{-1e6f, -1e6f}, up{-1e6f, -1e6f};
};

// A panel whose button hangs from its top-left corner (pivot 0,1), so its centre is not its position.
const char* kScreen = R"({"name": "screen", "size": [640, 1136], "children": [
  {"name": "panel", "pos": [-100, 200], "children": [
    {"name": "btn_ok", "pos": [0, 0], "size": [200, 80], "pivot": [0, 1], "components": [
      {"type": "Image"}, {"type": "Button"}]},
    {"name": "btn_off", "active": false, "size": [100, 100], "components": [{"type": "Image"}]}]}]})";

class InputScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Get().Reset();
        Input::Get().Reset();
        RegisterEngineComponents();
        std::vector<std::string> errors;
        World::Get().SceneRoot().AddChild(Templates::Build(nlohmann::json::parse(kScreen), "t", &errors));
        // A bad template ends the setup here, because the lines below dereference a node found in
        // it.
        ASSERT_TRUE(errors.empty()) << errors.front();
        ok = World::Get().SceneRoot().Find("screen/panel/btn_ok");
        ok->GetComponent<Button>()->onClick.Add([this] { ++clicks; });
    }
    void TearDown() override {
        Log::SetQuiet(false);
        Input::Get().Reset();
        World::Get().Reset();
    }
    // Parses and feeds frames 0..last; the error of the first frame that stops, else "".
    std::string Run(const std::string& text, long last) {
        // Each run starts with a new script, but the loop and the click count belong to the
        // fixture and carry over between runs.
        InputScript script;
        std::string error;
        EXPECT_TRUE(script.Parse(text, &error)) << error;
        // Frames are fed in order from 0 with none skipped. The value of last should lie beyond
        // the final action, since a drag takes several frames to finish.
        for (long f = 0; f <= last; ++f)
            if (!script.Feed(f, loop, &error)) return error;
        return "";
    }
    FrameLoop loop;
    Node* ok = nullptr;
    int clicks = 0;
};

TEST_F(InputScriptTest, TapByPathPressesTheNodesCentreWhereItIsOnThatFrame) {
    InputScript script;
    std::string error;
    // The path leaves out the screen node's name, which the Find in SetUp has to spell out.
    ASSERT_TRUE(script.Parse("at 3 tap @panel/btn_ok\n", &error)) << error;
    ok->position = {40, -60};  // moved after the script was read
    // The path is resolved during Feed and not in Parse, which is why the move above counts.
    for (long f = 0; f <= 5; ++f) ASSERT_TRUE(script.Feed(f, loop, &error)) << error;
    EXPECT_EQ(clicks, 1);
    // Panel at (-100, 200), corner at (40, -60), half the size to the right and down.
    EXPECT_FLOAT_EQ(Input::Get().PointerPosition().x, -100 + 40 + 100);
    // Pivot (0, 1) puts the node's position at its top-left corner, and y grows upwards, so half
    // of the 200 by 80 size is added to x and taken from y. The press lands at (40, 100).
    EXPECT_FLOAT_EQ(Input::Get().PointerPosition().y, 200 - 60 - 40);
}

TEST_F(InputScriptTest, AMissingOrHiddenNodeStopsTheRunNamingThePath) {
    // These lines are well formed and pass Parse; the error comes only when frame 2 is fed. Quotes
    // allow a space in a path and are left out of the message.
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"at 2 tap @panel/btn_gone", "line 1: no node at @panel/btn_gone on frame 2"},
        {"at 2 tap @panel/btn_off", "line 1: hidden node at @panel/btn_off on frame 2"},
        {"at 2 drag @\"panel/btn off\" 0 10 3", "line 1: no node at @panel/btn off on frame 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.line, 6), c.expected) << c.line;
    // Hidden through its parent counts as hidden.
    World::Get().SceneRoot().Find("screen/panel")->SetActive(false);
    EXPECT_EQ(Run("at 0 tap @panel/btn_ok", 1), "line 1: hidden node at @panel/btn_ok on frame 0");
    EXPECT_EQ(clicks, 0);
}

TEST_F(InputScriptTest, PathsReachThePersistentLayersAndDragsGoByCanvasOffsets) {
    Node& layer = World::Get().Persistent("[Layer]");
    Node* target = layer.CreateChild("PopupTest")->CreateChild("pad");
    target->size = {100, 100};
    target->position = {50, 50};
    auto* probe = target->AddComponent<PointerProbe>();
    // The pad is pressed at its position, (50, 50). The drag is spread over 4 frames, and feeding
    // up to frame 6 leaves room for the release.
    EXPECT_EQ(Run("at 0 drag @PopupTest/pad 30 20 4", 6), "");
    EXPECT_FLOAT_EQ(probe->down.x, 50);
    EXPECT_FLOAT_EQ(probe->down.y, 50);
    // 30 right and 20 down the canvas: y points up in the world.
    EXPECT_FLOAT_EQ(probe->up.x, 80);
    EXPECT_FLOAT_EQ(probe->up.y, 30);
}

TEST_F(InputScriptTest, PauseAndResumeGiveThePhonesNoticesAndTouchesWaitForTheForeground) {
    std::vector<std::string> notices;
    auto a = loop.OnApplicationPause.Add([&](bool p) { notices.push_back(p ? "pause" : "unpause"); });
    auto b = loop.OnApplicationFocus.Add([&](bool f) { notices.push_back(f ? "focus" : "blur"); });
    Log::SetQuiet(true);
    // The tap on frame 2 falls between pause and resume. It is not an error, so Run still returns
    // an empty string.
    EXPECT_EQ(Run("at 1 pause\nat 2 tap @panel/btn_ok\nat 5 resume\nat 6 tap @panel/btn_ok\n", 9), "");
    // Coming back mirrors leaving: focus is the first to go and the last to return.
    EXPECT_EQ(notices, (std::vector<std::string>{"blur", "pause", "unpause", "focus"}));
    EXPECT_EQ(clicks, 1);  // the tap in the background never reached the button
    EXPECT_FALSE(loop.Paused());
}

TEST_F(InputScriptTest, BadLinesAreRefusedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"at 1 tap @", "line 1: tap needs @PATH"},
        {"at 1 tap @/panel", "line 1: tap needs @PATH"},
        {"# fine\nat 1 tap 10", "line 2: tap needs X Y or @PATH"},
        {"at 1 drag @panel 10 3", "line 1: drag needs @PATH DX DY FRAMES"},
        {"at 1 drag 1 2 3 4", "line 1: drag needs X1 Y1 X2 Y2 FRAMES or @PATH DX DY FRAMES"},
        {"at 1 snooze", "line 1: unknown command \"snooze\""},
    };
    for (const auto& c : cases) {
        // A new script and error string for each case keep one failure from colouring the next.
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // The coordinate forms still read as before.
    InputScript script;
    std::string error;
    EXPECT_TRUE(
        script.Parse("at 10 tap 470 634  # a note\nat 40 drag 150 1050 150 880 10\nat 60 key back\n"
                     "at 70 text \"Roo\"\nat 75 key backspace\n",
                     &error))
        << error;
    // The last line is due on frame 75; the drag from frame 40 takes 10 frames and is over well
    // before that.
    EXPECT_EQ(script.LastFrame(), 75);
}

}  // namespace
}  // namespace wobble
