#include "platform/anim/ClipPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EngineComponents.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

// At 10 fps one frame is 0.1 s. "walk" loops frames 1..10, "hit" plays 11..15 once. body x = (frame - 1) * 10
// up to frame 11.
constexpr const char* kWalkClip = R"({
  "fps": 10, "frames": 20,
  "labels": {"hit": {"frames": "11..15"}, "walk": {"frames": "1..10", "loop": true}},
  "tracks": [{"target": "body", "property": "pos.x", "keys": [{"frame": 1, "value": 0}, {"frame": 11, "value": 100}]}],
  "events": [{"frame": 5, "name": "b", "arg": "x"}, {"frame": 1, "name": "s"}, {"frame": 2, "name": "a"},
             {"frame": 5, "name": "c"}, {"frame": 9, "name": "d"}, {"frame": 12, "name": "out"}]
})";

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

class ClipPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Get().Reset();
        Clips::ClearCache();
        saved_assets_ = Assets::Dir();
        temp_ = test::MakeTempDir("clip");
        Log::Open(temp_ + "/wobble.log");
        Log::SetQuiet(true);
    }
    void TearDown() override {
        Log::Close();
        Log::SetQuiet(false);
        World::Get().Reset();
        Clips::ClearCache();
        Assets::SetDir(saved_assets_);
        Services::Install(ServiceSet{});
    }

    static std::shared_ptr<const Clip> ParseClean(const char* text) {
        std::vector<std::string> errors;
        auto clip = Clips::Parse(text, "test.json", &errors);
        EXPECT_TRUE(errors.empty()) << Joined(errors);
        return clip;
    }
    // "pet" with children body (Image), label (Text) and panel (CanvasGroup), playing `clip_text`.
    ClipPlayer* MakePet(const char* clip_text, const char* name = "pet") {
        pet = World::Get().SceneRoot().CreateChild(name);
        pet->CreateChild("body")->AddComponent<Image>();
        pet->CreateChild("label")->AddComponent<Text>();
        pet->CreateChild("panel")->AddComponent<CanvasGroup>();
        auto* player = pet->AddComponent<ClipPlayer>();
        player->SetClip(ParseClean(clip_text));
        return player;
    }
    Node* Body() const { return pet->Find("body"); }
    static void Step(float dt_sec, int frames = 1) {
        for (int i = 0; i < frames; ++i) World::Get().Update(dt_sec);
    }
    std::string LogText() const {
        std::ifstream in(temp_ + "/wobble.log");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    int CountInLog(const std::string& needle) const {
        const std::string text = LogText();
        int n = 0;
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
        return n;
    }
    void WriteAsset(const std::string& rel, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(temp_ + "/" + rel).parent_path());
        std::ofstream(temp_ + "/" + rel) << text;
    }

    Node* pet = nullptr;
    std::string temp_;
    std::string saved_assets_;
};

TEST_F(ClipPlayerTest, PlayPlacesThePlayheadByLabelAndNormalisedTime) {
    ClipPlayer* player = MakePet(kWalkClip);
    EXPECT_EQ(player->FrameCount("walk"), 10);
    EXPECT_EQ(player->FrameCount("hit"), 5);
    EXPECT_EQ(player->FrameCount(""), 20);
    EXPECT_EQ(player->FrameCount("nope"), 0);
    EXPECT_EQ(player->CurrentFrame(), 0);

    struct Case {
        const char* label;
        float normalized;
        int frame;
        float expect_normalized;
        float x;
    } cases[] = {
        {"walk", 0, 1, 0, 0},           {"walk", 0.05f, 1, 0.05f, 5},  // the middle of frame 1
        {"walk", 0.95f, 10, 0.95f, 90},  // the last frame holds: nothing of frame 11 shows
        {"walk", 2.25f, 3, 2.25f, 25},   // loops keep whole cycles
        {"walk", -1, 1, 0, 0},          {"hit", 0.5f, 13, 0.5f, 100},
        {"hit", 3, 15, 1, 100},  // a once-label ends at 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(c.normalized));
        ASSERT_TRUE(player->Play(c.label, c.normalized));
        EXPECT_EQ(player->CurrentLabel(), c.label);
        EXPECT_EQ(player->CurrentFrame(), c.frame);
        EXPECT_FLOAT_EQ(player->NormalizedTime(), c.expect_normalized);
        EXPECT_FLOAT_EQ(Body()->position.x, c.x);
        EXPECT_TRUE(player->IsPlaying());
    }

    player->Play("walk");
    Step(0.25f);
    EXPECT_NEAR(player->NormalizedTime(), 0.25f, 1e-5);
    EXPECT_EQ(player->CurrentFrame(), 3);
    EXPECT_NEAR(Body()->position.x, 25, 1e-3);
    Step(1.0f);
    EXPECT_NEAR(player->NormalizedTime(), 1.25f, 1e-5);
    EXPECT_EQ(player->CurrentFrame(), 3);

    ASSERT_TRUE(player->GotoAndStop("hit"));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->CurrentFrame(), 11);
    EXPECT_FLOAT_EQ(Body()->position.x, 100);
    Step(1.0f);
    EXPECT_EQ(player->CurrentFrame(), 11);
    ASSERT_TRUE(player->GotoAndStop(4));
    EXPECT_EQ(player->CurrentLabel(), "");
    EXPECT_EQ(player->CurrentFrame(), 4);
    EXPECT_FLOAT_EQ(Body()->position.x, 30);
}

TEST_F(ClipPlayerTest, EveryPropertyFollowsItsKeysAndEase) {
    ClipPlayer* player = MakePet(R"({"fps": 10, "frames": 11, "tracks": [
      {"property": "pos.x", "keys": [{"frame": 1, "value": 0}, {"frame": 11, "value": -50}]},
      {"target": "body", "property": "pos.y", "ease": "in_quad", "keys": [{"frame": 1, "value": 0}, {"frame": 11, "value": 100}]},
      {"target": "body", "property": "scale.x", "keys": [{"frame": 1, "value": 1}, {"frame": 11, "value": 2}]},
      {"target": "body", "property": "scale.y", "keys": [{"frame": 1, "value": 1, "ease": "out_quad"}, {"frame": 11, "value": 0}]},
      {"target": "body", "property": "rot", "keys": [{"frame": 1, "value": 0}, {"frame": 11, "value": 90}]},
      {"target": "body", "property": "color", "keys": [{"frame": 1, "value": "#000000"}, {"frame": 11, "value": "#FF00FF80"}]},
      {"target": "label", "property": "alpha", "keys": [{"frame": 1, "value": 1}, {"frame": 11, "value": 0}]},
      {"target": "panel", "property": "group_alpha", "keys": [{"frame": 1, "value": 0}, {"frame": 11, "value": 1}]}
    ]})");
    ASSERT_TRUE(player->GotoAndStop(6));  // halfway between the keys
    const Node& body = *Body();
    EXPECT_FLOAT_EQ(pet->position.x, -25);
    EXPECT_FLOAT_EQ(body.position.y, 25);  // in_quad at one half
    EXPECT_FLOAT_EQ(body.scale.x, 1.5f);
    EXPECT_FLOAT_EQ(body.scale.y, 0.25f);  // out_quad: three quarters of the way down
    EXPECT_FLOAT_EQ(body.rotation, 45);
    const Color tint = body.GetComponent<Image>()->color;
    EXPECT_FLOAT_EQ(tint.r, 0.5f);
    EXPECT_FLOAT_EQ(tint.g, 0);
    EXPECT_NEAR(tint.a, (1 + 128 / 255.0f) / 2, 1e-6);
    EXPECT_FLOAT_EQ(pet->Find("label")->GetComponent<Text>()->style.color.a, 0.5f);
    EXPECT_FLOAT_EQ(pet->Find("panel")->GetComponent<CanvasGroup>()->alpha, 0.5f);
}

TEST_F(ClipPlayerTest, SpriteAndActiveTracksStepOnTheirFrames) {
    ClipPlayer* player =
        MakePet(R"({"fps": 10, "frames": 10, "labels": {"all": {"frames": "1..10"}}, "tracks": [
      {"target": "body", "property": "sprite", "keys": [{"frame": 1, "value": "art/a.svg"}, {"frame": 4, "value": "art/b.svg"}, {"frame": 7, "value": "art/c.svg"}]},
      {"target": "label", "property": "active", "keys": [{"frame": 1, "value": true}, {"frame": 5, "value": false}, {"frame": 8, "value": true}]},
      {"target": "body", "property": "pos.x", "keys": [{"frame": 1, "value": 0, "ease": "stepped"}, {"frame": 5, "value": 50}]}
    ]})");
    const struct {
        int frame;
        const char* sprite;
        bool active;
        float x;
    } cases[] = {{1, "art/a.svg", true, 0},   {3, "art/a.svg", true, 0},   {4, "art/b.svg", true, 0},
                 {5, "art/b.svg", false, 50}, {7, "art/c.svg", false, 50}, {8, "art/c.svg", true, 50},
                 {10, "art/c.svg", true, 50}, {2, "art/a.svg", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        player->GotoAndStop(c.frame);
        EXPECT_EQ(Body()->GetComponent<Image>()->sprite, c.sprite);
        EXPECT_EQ(pet->Find("label")->ActiveSelf(), c.active);
        EXPECT_FLOAT_EQ(Body()->position.x, c.x);
    }
    // While playing, the sprite changes as the playhead crosses into frame 4, not before.
    ASSERT_TRUE(player->Play("all", 0.29f));
    EXPECT_EQ(Body()->GetComponent<Image>()->sprite, "art/a.svg");
    Step(0.02f);
    EXPECT_EQ(Body()->GetComponent<Image>()->sprite, "art/b.svg");
}

TEST_F(ClipPlayerTest, EventsFireOncePerPassInOrder) {
    struct Case {
        const char* name;
        float start;
        std::vector<float> steps_sec;
        std::vector<std::string> expected;
    } cases[] = {
        {"half-frame steps over one pass",
         0,
         std::vector<float>(19, 0.05f),
         {"s@1 x=0", "a@2 x=10", "b(x)@5 x=40", "c@5 x=40", "d@9 x=80"}},
        {"one long frame", 0, {0.95f}, {"s@1 x=0", "a@2 x=10", "b(x)@5 x=40", "c@5 x=40", "d@9 x=80"}},
        {"wrapping round", 0.75f, {0.5f}, {"d@9 x=80", "s@1 x=0", "a@2 x=10"}},
        {"several passes in one frame",
         0,
         {2.45f},
         {"s@1 x=0", "a@2 x=10", "b(x)@5 x=40", "c@5 x=40", "d@9 x=80", "s@1 x=0", "a@2 x=10", "b(x)@5 x=40",
          "c@5 x=40", "d@9 x=80", "s@1 x=0", "a@2 x=10", "b(x)@5 x=40", "c@5 x=40"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World::Get().Reset();
        ClipPlayer* player = MakePet(kWalkClip);
        std::vector<std::string> got;
        auto conn = player->onEvent.Add([&](const std::string& name, const std::string& arg) {
            got.push_back(name + (arg.empty() ? "" : "(" + arg + ")") + "@" +
                          std::to_string(player->CurrentFrame()) +
                          " x=" + std::to_string(static_cast<int>(Body()->position.x + 0.5f)));
        });
        player->Play("walk", c.start);
        EXPECT_TRUE(got.empty()) << "Play itself fires nothing";
        for (float dt : c.steps_sec) Step(dt);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(ClipPlayerTest, OnceLabelsFinishOnceAndHandlersMayTakeOver) {
    ClipPlayer* player = MakePet(kWalkClip);
    std::vector<std::string> got;
    auto events =
        player->onEvent.Add([&](const std::string& name, const std::string&) { got.push_back(name); });
    auto finishes = player->onFinish.Add([&](const std::string& label) { got.push_back("finish " + label); });

    player->Play("walk");
    Step(0.1f, 35);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(std::count(got.begin(), got.end(), "finish walk"), 0);

    got.clear();
    player->Play("hit");
    Step(0.3f);
    EXPECT_EQ(got, (std::vector<std::string>{"out"}));
    Step(0.3f);
    Step(0.3f);
    EXPECT_EQ(got, (std::vector<std::string>{"out", "finish hit"}));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FLOAT_EQ(player->NormalizedTime(), 1);
    EXPECT_EQ(player->CurrentFrame(), 15);

    // A finished label played again restarts; a handler that replays takes over at once.
    got.clear();
    auto replay = player->onFinish.Add([&](const std::string&) { player->Play("walk"); });
    player->Play("hit");
    Step(2.0f);
    EXPECT_EQ(got, (std::vector<std::string>{"out", "finish hit"}));
    EXPECT_EQ(player->CurrentLabel(), "walk");
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_FLOAT_EQ(player->NormalizedTime(), 0);
    replay.Disconnect();

    // Stopping from an event handler drops the rest of the pass.
    got.clear();
    auto stopper = player->onEvent.Add([&](const std::string& name, const std::string&) {
        if (name == "b") player->Stop();
    });
    Step(2.0f);
    EXPECT_EQ(got, (std::vector<std::string>{"s", "a", "b"}));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->CurrentFrame(), 5);
}

TEST_F(ClipPlayerTest, SpeedScalesPlaybackAndUnscaledIgnoresTheTimeScale) {
    ClipPlayer* slow = MakePet(kWalkClip, "slow");
    ClipPlayer* fast = MakePet(kWalkClip, "fast");
    int fast_finishes = 0, slow_finishes = 0;
    auto a = fast->onFinish.Add([&](const std::string&) { ++fast_finishes; });
    auto b = slow->onFinish.Add([&](const std::string&) { ++slow_finishes; });
    slow->Play("walk");
    fast->Play("walk", 0, 2.0f);
    EXPECT_FLOAT_EQ(fast->Speed(), 2);
    Step(0.1f, 3);
    EXPECT_NEAR(slow->NormalizedTime(), 0.3f, 1e-5);
    EXPECT_NEAR(fast->NormalizedTime(), 0.6f, 1e-5);

    slow->Play("hit");
    fast->Play("hit");  // keeps its speed of 2
    Step(0.1f, 3);
    EXPECT_EQ(fast_finishes, 1);  // 5 frames at 20 fps
    EXPECT_EQ(slow_finishes, 0);
    Step(0.1f, 2);
    EXPECT_EQ(slow_finishes, 1);

    fast->SetSpeed(-3);
    EXPECT_FLOAT_EQ(fast->Speed(), 0);
    fast->Play("walk");
    Step(0.5f);
    EXPECT_FLOAT_EQ(fast->NormalizedTime(), 0);

    FrameLoop loop;
    ServiceSet set;
    set.loop = &loop;
    Services::Install(set);
    loop.SetTimeScale(0);
    slow->Play("walk", 0, 1.0f);
    slow->unscaled_time = true;
    fast->Play("walk", 0, 1.0f);
    loop.Step(0.2);
    World::Get().Update(loop.DeltaTime());
    EXPECT_NEAR(slow->NormalizedTime(), 0.2f, 1e-5);
    EXPECT_FLOAT_EQ(fast->NormalizedTime(), 0);
}

TEST_F(ClipPlayerTest, BadClipsNameTheFileAndTrack) {
    const struct {
        const char* text;
        const char* error;
        std::size_t tracks_left;
    } cases[] = {
        {R"({"frames": 10, "tracks": [
            {"target": "body", "property": "pos.x", "keys": [{"frame": 1, "value": 0}]},
            {"target": "body", "property": "scale.z", "keys": [{"frame": 1, "value": 1}]}]})",
         "bad.json: track 2 (\"body\" scale.z): unknown property \"scale.z\"", 1},
        {R"({"frames": 10, "tracks": [{"target": "body", "property": "color", "keys": [
            {"frame": 1, "value": "#FFFFFF"}, {"frame": 3, "value": 5}]}]})",
         "bad.json: track 1 (\"body\" color) key 2: \"value\" must be \"#RRGGBB\"", 1},
        {R"({"frames": 10, "tracks": [{"target": "body", "property": "pos.y", "keys": [
            {"frame": 1, "value": 0}, {"frame": 11, "value": 1}]}]})",
         "bad.json: track 1 (\"body\" pos.y) key 2: \"frame\" must be a whole number in 1..10", 1},
        {R"({"frames": 10, "tracks": [{"target": "body", "property": "rot", "keys": [
            {"frame": 1, "value": 0, "ease": "wobbly"}]}]})",
         "bad.json: track 1 (\"body\" rot) key 1: \"ease\" must be an ease name", 1},
        {R"({"frames": 10, "tracks": [{"target": "body", "property": "active", "keys": [
            {"frame": 1, "value": true}, {"frame": 1, "value": false}]}]})",
         "bad.json: track 1 (\"body\" active) key 2: frame 1 already has a key", 1},
        {R"({"frames": 10, "labels": {"idle": {"frames": "5..3", "loop": true}}})",
         "bad.json: label \"idle\": frames 5..3 are not an ascending range in 1..10", 0},
        {R"({"frames": 10, "lables": {}})", "bad.json: clip: unknown field \"lables\"", 0},
        {R"({"frames": 10, "events": [{"frame": 2}]})", "bad.json: event 1: needs a \"name\"", 0},
        {R"({"tracks": [{"property": "pos.x", "keys": [{"frame": 40, "value": 0}]}]})",
         "bad.json: clip: \"frames\" (the clip's length) must be", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> errors;
        auto clip = Clips::Parse(c.text, "bad.json", &errors);
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(errors.size(), 1u) << Joined(errors);
        EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
        EXPECT_EQ(clip->tracks.size(), c.tracks_left);
    }
    std::vector<std::string> errors;
    EXPECT_EQ(Clips::Parse("{\"frames\": 3,", "cut.json", &errors), nullptr);
    EXPECT_EQ(errors, (std::vector<std::string>{"cut.json: file: not a JSON object"}));
    // Without a length the clip runs to the last frame it uses.
    EXPECT_EQ(Clips::Parse(cases[8].text, "bad.json", nullptr)->frame_count, 40);
}

TEST_F(ClipPlayerTest, MissingLabelsTargetsAndFilesAreLoggedOnce) {
    ClipPlayer* player = MakePet(R"({"fps": 10, "frames": 10,
      "labels": {"walk": {"frames": "1..10", "loop": true}, "hop": {"frames": "3..4"}},
      "tracks": [{"target": "ghost/hand", "property": "pos.x", "keys": [{"frame": 1, "value": 0}]},
                 {"target": "label", "property": "sprite", "keys": [{"frame": 1, "value": "art/a.svg"}]},
                 {"target": "body", "property": "pos.x", "keys": [{"frame": 1, "value": 0}, {"frame": 10, "value": 90}]}]})");
    ASSERT_TRUE(player->Play("walk"));
    EXPECT_FALSE(player->Play("run"));
    EXPECT_FALSE(player->GotoAndStop("run"));
    EXPECT_EQ(player->CurrentLabel(), "walk");
    EXPECT_TRUE(player->IsPlaying());
    Step(0.1f, 30);
    EXPECT_GT(Body()->position.x, 0) << "the good track still plays";
    EXPECT_EQ(CountInLog("test.json: no label \"run\" (has walk, hop), asked by Scene/pet"), 2);
    EXPECT_EQ(CountInLog("test.json: track 1 (\"ghost/hand\" pos.x): no node \"ghost/hand\" under Scene/pet"),
              1);
    EXPECT_EQ(CountInLog("test.json: track 2 (\"label\" sprite): Scene/pet/label has no Image"), 1);

    Assets::SetDir(temp_);
    ClipPlayer other;
    EXPECT_FALSE(other.SetClip("Anim/none"));
    EXPECT_FALSE(other.SetClip("Anim/none"));
    EXPECT_EQ(CountInLog("no clip \"Anim/none\" (" + temp_ + "/anim/none.json is missing or unreadable)"), 1);
    EXPECT_FALSE(other.Play("walk"));
}

TEST_F(ClipPlayerTest, TemplatesAttachAPlayerThatStartsWhenShown) {
    RegisterEngineComponents();
    RegisterClipComponents();
    Assets::SetDir(temp_);
    WriteAsset("anim/spin.json",
               R"({"fps": 10, "frames": 4, "labels": {"spin": {"frames": "1..4", "loop": true}},
      "tracks": [{"target": "body", "property": "rot", "keys": [{"frame": 1, "value": 30}, {"frame": 4, "value": 60}]}]})");
    WriteAsset("prefabs/Toy.json", R"({"name": "toy",
      "components": [{"type": "ClipPlayer", "clip": "Anim/spin", "autoplay": "spin", "speed": 2}],
      "children": [{"name": "body", "components": [{"type": "Image"}]}]})");
    WriteAsset("prefabs/BadToy.json", R"({"name": "bad",
      "components": [{"type": "ClipPlayer", "clip": "Anim/spin", "autoplay": "spinn"}]})");

    std::unique_ptr<Node> toy = Templates::Instantiate("Prefabs/Toy");
    ASSERT_NE(toy, nullptr);
    auto* player = toy->GetComponent<ClipPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->CurrentLabel(), "spin");
    EXPECT_FLOAT_EQ(player->Speed(), 2);
    EXPECT_EQ(player->GetClip(), Clips::Load("Anim/spin")) << "parsed once, shared";
    EXPECT_FLOAT_EQ(toy->Find("body")->rotation, 0) << "nothing applied while detached";
    Node* shown = World::Get().SceneRoot().AddChild(std::move(toy));
    EXPECT_FLOAT_EQ(shown->Find("body")->rotation, 30);
    Step(0.1f);  // two frames at speed 2
    EXPECT_FLOAT_EQ(shown->Find("body")->rotation, 50);

    EXPECT_NE(Templates::Instantiate("Prefabs/BadToy"), nullptr);
    EXPECT_EQ(CountInLog("bad [ClipPlayer]: clip \"Anim/spin\" has no label \"spinn\" (has spin)"), 1);
    EXPECT_EQ(CountInLog("track"), 0) << LogText();
}

TEST_F(ClipPlayerTest, TheGalleryBounceJumpsLandsAndFinishes) {
    Assets::SetDir(WOBBLE_SOURCE_DIR "/assets");
    std::string text;
    ASSERT_TRUE(Assets::ReadText(Assets::Resolve("Anim/gallery_bounce", ".json"), &text));
    std::vector<std::string> errors;
    ASSERT_NE(Clips::Parse(text, "gallery_bounce.json", &errors), nullptr);
    EXPECT_TRUE(errors.empty()) << Joined(errors);

    Node* toy = World::Get().SceneRoot().CreateChild("toy");
    Node* shape = toy->CreateChild("shape");
    shape->AddComponent<Image>();
    toy->CreateChild("shadow")->AddComponent<Image>();
    auto* player = toy->AddComponent<ClipPlayer>();
    ASSERT_TRUE(player->SetClip("Anim/gallery_bounce"));
    std::vector<std::string> got;
    auto events = player->onEvent.Add(
        [&](const std::string& n, const std::string& arg) { got.push_back(n + ":" + arg); });
    auto finish = player->onFinish.Add([&](const std::string& label) { got.push_back("finish:" + label); });

    ASSERT_TRUE(player->Play("idle"));
    Step(1 / 30.0f, 90);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(got.empty());

    ASSERT_TRUE(player->Play("jump"));
    float highest = -48;
    for (int i = 0; i < 40; ++i) {
        Step(1 / 30.0f);
        highest = std::max(highest, shape->position.y);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"takeoff:sound_chick", "land:sound_knock", "finish:jump"}));
    EXPECT_GT(highest, 40);                   // up near the apex
    EXPECT_FLOAT_EQ(shape->position.y, -48);  // back on the shadow
    EXPECT_FLOAT_EQ(shape->scale.x, 1);
    EXPECT_FLOAT_EQ(shape->scale.y, 1);
    EXPECT_EQ(LogText(), "");
}

}  // namespace
}  // namespace wobble
