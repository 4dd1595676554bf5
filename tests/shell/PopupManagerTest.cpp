/*
 * Runs the popup manager on small JSON templates written to a temporary folder and checks how
 * popups open, close, get reused and are rebuilt. The fixture points the asset folder at those
 * templates, registers a logging class for PopupA alone, and resets the popup world before and
 * after the test body. Hook order is read from the log, where an entry also carries the back stack
 * size at that moment. Tests step frames by hand with a chosen length, so an animation can be
 * examined at its start, half-way and after its end. The sample popup's test switches to the
 * source tree's assets and taps through the input system.
 */
#include "shell/PopupManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/scene/Input.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/EngineComponents.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/BackManager.h"
#include "tests/support/PopupTestWorld.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

// A popup laid out like the real ones: a dim and a panel.
constexpr const char* kSmallPopup = R"({
  "name": "root", "size": [640, 1136], "stretch": true,
  "children": [
    {"name": "btn_dimmed", "size": [640, 1136], "stretch": true,
     "components": [{"type": "Image", "color": "#00000099"}]},
    {"name": "pop_panel", "size": [400, 300], "components": [{"type": "Image"}]}
  ]
})";

// Logs its hooks together with how many entries the back stack held when each ran.
struct LoggingPopup : PopupBase {
    // Static because the manager creates the popup, so a test cannot hand the instance its log;
    // SetUp points this at the fixture's vector.
    static std::vector<std::string>* log;
    void OnEnableChild() override { Note("enable"); }
    void OnDisableChild() override { Note("disable"); }
    void Note(const char* what) {
        // An entry "enable:1" shows that the popup was already on the back stack when its hook
        // ran, and "disable:0" that it had left by then.
        log->push_back(std::string(what) + ":" + std::to_string(BackManager::GetInstance().List().size()));
    }
};
std::vector<std::string>* LoggingPopup::log = nullptr;

// The sample popup wired the way a concrete popup wires its close button.
struct SamplePopup : PopupBase {
    void OnEnableChild() override {
        if (Node* b = node()->Find("pop_test/btn_close"))
            close_click = b->GetComponent<Button>()->onClick.Add([this] { Close(); });
    }
    // The handler captures this, so it is dropped when the popup hides; OnEnableChild connects it
    // again on the next showing.
    void OnDisableChild() override { close_click.Disconnect(); }
    ScopedConnection close_click;
};

class PopupManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        RegisterEngineComponents();
        saved_assets_ = Assets::Dir();
        temp_assets_ = test::MakeTempDir("popups");
        const std::string popups = temp_assets_ + "/prefabs/Popups/";
        std::filesystem::create_directories(popups);
        for (const char* name : {"PopupA", "PopupB"}) std::ofstream(popups + name + ".json") << kSmallPopup;
        // JSON cut off after a key, so the file exists but cannot be parsed.
        std::ofstream(popups + "PopupBroken.json") << "{ \"name\": ";
        Assets::SetDir(temp_assets_);
        LoggingPopup::log = &log;
        PopupManager::RegisterPopup<LoggingPopup>("PopupA");
        ResetAll();
    }
    void TearDown() override {
        // Resets while the log and the temporary assets still exist, since a LoggingPopup writes
        // through a pointer into this fixture.
        ResetAll();
        PopupManager::UnregisterPopup("PopupA");
        // Just the shipped-sample test registers this name, but cleaning up here also covers a
        // test that stops early on a failed ASSERT.
        PopupManager::UnregisterPopup("PopupTest");
        Assets::SetDir(saved_assets_);
        std::filesystem::remove_all(temp_assets_);
        Log::SetQuiet(false);
    }
    static void ResetAll() { test::ResetPopupWorld(); }
    static void Frame(float dt_sec = 1.0f / 60) { test::StepPopupFrame(dt_sec); }
    static PopupManager& Popups() { return PopupManager::GetInstance(); }
    static const std::vector<NodeHandle>& BackList() { return BackManager::GetInstance().List(); }

    std::vector<std::string> log;
    std::string saved_assets_;
    std::string temp_assets_;
};

TEST_F(PopupManagerTest, OpeningTwiceReusesOnePopupRegisteredOnce) {
    PopupBase* first = Popups().Open("PopupA");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<LoggingPopup*>(first), nullptr);  // the registered class, not a plain popup
    PopupBase* again = Popups().Open("PopupA");
    EXPECT_EQ(again, first);
    EXPECT_EQ(log, (std::vector<std::string>{"enable:1"}));  // registered before its hook, and once
    // Opening the popup again must not add a second back entry, or one popup would need two back
    // presses.
    EXPECT_EQ(BackList(), (std::vector<NodeHandle>{first->handle()}));

    Node& layer = *first->node()->Parent();
    EXPECT_EQ(first->node()->Name(), "PopupA");
    EXPECT_EQ(layer.Name(), PopupManager::kObjectName);
    EXPECT_EQ(layer.Parent(), &World::Get().PersistentRoot());
    EXPECT_EQ(layer.ChildCount(), 1u);
    EXPECT_TRUE(Popups().IsOpenedPopup());
}

TEST_F(PopupManagerTest, CloseHidesUnregistersAndRaisesOnCloseOnce) {
    PopupBase* popup = Popups().Open("PopupA");
    ASSERT_NE(popup, nullptr);
    int closes = 0;
    popup->OnClose.Add([&] {
        EXPECT_FALSE(popup->node()->ActiveSelf());  // hidden first, then told
        ++closes;
    });
    popup->Close();
    // The second call finds the popup already closed and must do nothing: one OnClose, and a
    // single disable entry in the log.
    popup->Close();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"enable:1", "disable:0"}));
    EXPECT_TRUE(BackList().empty());
    EXPECT_FALSE(Popups().IsOpenedPopup());

    // Get shows the kept popup again and its hooks run again.
    EXPECT_EQ(Popups().Get("PopupA"), popup);
    EXPECT_TRUE(popup->node()->ActiveInHierarchy());
    // The back stack count is 1 again, so Get put the popup back on it before running the hook.
    EXPECT_EQ(log.back(), "enable:1");
}

TEST_F(PopupManagerTest, OpenBringsToFrontAndScalesInFromEightTenths) {
    PopupBase* a = Popups().Open("PopupA");
    PopupBase* b = Popups().Open("PopupB");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(dynamic_cast<LoggingPopup*>(b), nullptr);  // no class registered: a plain popup
    Node& layer = *a->node()->Parent();
    // With two popups in the layer, index 1 is the last child; reopening A has to move it there
    // from index 0.
    EXPECT_EQ(layer.Child(1), b->node());
    a->Open();
    EXPECT_EQ(layer.Child(1), a->node());

    Node* panel = a->node()->Find("pop_panel");
    Image* dim = a->node()->Find("btn_dimmed")->GetComponent<Image>();
    // Checked before any frame has run: Open itself must set the starting scale and a clear dim,
    // or the first frame would show the popup at full size.
    EXPECT_FLOAT_EQ(panel->scale.x, 0.8f);
    EXPECT_FLOAT_EQ(dim->color.a, 0.0f);
    float biggest = 0;
    for (int i = 0; i < 16; ++i) {  // just over 0.25 s in 60 fps frames
        Frame();
        biggest = std::max(biggest, panel->scale.x);
        EXPECT_FLOAT_EQ(panel->scale.y, panel->scale.x);
    }
    EXPECT_GT(biggest, 1.0f);  // out-back overshoots before settling
    EXPECT_FALSE(a->IsAnimating());
    EXPECT_FLOAT_EQ(panel->scale.x, 1.0f);
    // The template's alpha byte 0x99 is 153, and 153 / 255 = 0.6, so the dim fades in to its own
    // colour's alpha and not to 1.
    EXPECT_NEAR(dim->color.a, 0.6f, 0.01f);

    // Closed half-way, it comes back from rest and not from the half-grown size.
    a->Open();
    // 0.1 s is less than the 0.25 s animation, so Close interrupts it while the panel and the dim
    // are still between their end values.
    Frame(0.1f);
    a->Close();
    // Close puts the rest values back at once, without a frame. Otherwise the next Open could take
    // the half-way values as its targets.
    EXPECT_FLOAT_EQ(panel->scale.x, 1.0f);
    EXPECT_NEAR(dim->color.a, 0.6f, 0.01f);
    a->Open();
    EXPECT_FLOAT_EQ(panel->scale.x, 0.8f);
    // A single step longer than the whole animation must still land exactly on the rest values and
    // not run past them.
    Frame(0.3f);
    EXPECT_FLOAT_EQ(panel->scale.x, 1.0f);
    EXPECT_NEAR(dim->color.a, 0.6f, 0.01f);
}

TEST_F(PopupManagerTest, UnusableTemplateYieldsNoPopup) {
    for (const char* name : {"PopupMissing", "PopupBroken"}) {
        SCOPED_TRACE(name);
        // Get and Open are both tried for a name, so the second call also shows that a failed
        // build left nothing behind to be returned.
        EXPECT_EQ(Popups().Get(name), nullptr);
        EXPECT_EQ(Popups().Open(name), nullptr);
    }
    EXPECT_FALSE(Popups().IsOpenedPopup());
    EXPECT_TRUE(BackList().empty());
    // Without its own template the manager still makes a full-screen layer.
    Node& layer = *World::Get().PersistentRoot().Find(PopupManager::kObjectName);
    // A failed build must not leave a partly made popup under the layer.
    EXPECT_EQ(layer.ChildCount(), 0u);
    EXPECT_EQ(layer.size, (Vec2{World::kCanvasWidth, World::kCanvasHeight}));
}

// Covers both stages of destruction: the node just marked, with Open called in the same frame, and
// the node already freed by a frame. The manager must notice either and not hand out its old
// popup.
TEST_F(PopupManagerTest, PopupDestroyedElsewhereIsBuiltAgain) {
    for (bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "after the frame freed it" : "while marked for destruction");
        PopupBase* old_popup = Popups().Open("PopupB");
        ASSERT_NE(old_popup, nullptr);
        // The handle is copied before Destroy because it can still be asked about the node after
        // the frame frees it, when old_popup dangles.
        const NodeHandle old_node = old_popup->handle();
        old_popup->node()->Destroy();
        if (freed) Frame();

        PopupBase* popup = Popups().Open("PopupB");
        ASSERT_NE(popup, nullptr);
        // Holds in the first pass too, where no frame has run since Destroy: a handle to a marked
        // node already counts as dead.
        EXPECT_FALSE(old_node.Alive());
        EXPECT_NE(popup->handle(), old_node);
        EXPECT_TRUE(popup->node()->ActiveInHierarchy());
        EXPECT_EQ(BackList(), (std::vector<NodeHandle>{popup->handle()}));
        EXPECT_EQ(Popups().Get("PopupB"), popup);  // and kept from now on
        // In the first pass the old node may still sit under the layer until this frame ends, so
        // the child count is checked afterwards.
        Frame();
        EXPECT_EQ(World::Get().PersistentRoot().Find(PopupManager::kObjectName)->ChildCount(), 1u);
        // Leaves no live PopupB behind, so the next pass starts with a fresh build.
        popup->node()->Destroy();
        Frame();
    }
}

TEST_F(PopupManagerTest, PopupsSurviveASceneChange) {
    World::Get().RegisterScene("popup-test-next", [] { return std::make_unique<Node>("next"); });
    PopupBase* popup = Popups().Open("PopupA");
    ASSERT_NE(popup, nullptr);
    World::Get().LoadScene("popup-test-next");
    Frame();
    // Stops here if the scene did not change, since the checks below would then pass without
    // proving anything.
    ASSERT_EQ(World::Get().SceneName(), "popup-test-next");

    EXPECT_TRUE(popup->node()->ActiveInHierarchy());
    EXPECT_EQ(Popups().Open("PopupA"), popup);
    // One entry in all: neither the scene change nor the second Open disabled the popup or ran its
    // enable hook again.
    EXPECT_EQ(log, (std::vector<std::string>{"enable:1"}));
    Input::Get().BackKey();
    Frame();
    EXPECT_FALSE(popup->node()->ActiveSelf());  // still on the back stack after the change
}

TEST_F(PopupManagerTest, ShippedSamplePopupIsCompleteAndClosesFromItsButton) {
    // Replaces the temporary folder with the real assets; TearDown puts back the folder that was
    // set before the test.
    Assets::SetDir(WOBBLE_SOURCE_DIR "/assets");
    for (const char* path : {"prefabs/Popups/PopupTest.json", "prefabs/Managers/PopupManager.json"}) {
        SCOPED_TRACE(path);
        std::string text;
        ASSERT_TRUE(Assets::ReadText(Assets::File(path), &text));
        std::vector<std::string> errors;
        // Build can report problems besides returning a node, so the result and the error list are
        // both checked.
        EXPECT_NE(Templates::Build(nlohmann::json::parse(text), path, &errors), nullptr);
        EXPECT_EQ(errors, std::vector<std::string>{});
    }

    // Must come before Open, which picks the popup's class by name; a plain popup would not
    // connect the close button.
    PopupManager::RegisterPopup<SamplePopup>("PopupTest");
    PopupBase* popup = Popups().Open("PopupTest");
    ASSERT_NE(popup, nullptr);
    Node& root = *popup->node();
    EXPECT_NE(root.Find("btn_dimmed")->GetComponent<Image>(), nullptr);
    EXPECT_NE(root.Find("pop_test")->GetComponent<Image>(), nullptr);
    EXPECT_NE(root.Find("pop_test/tf_title")->GetComponent<Text>(), nullptr);
    EXPECT_NE(root.Find("pop_test/tf_msg")->GetComponent<Text>(), nullptr);
    Node* close = root.Find("pop_test/btn_close");
    ASSERT_NE(close, nullptr);
    // The shorter side counts, so a wide but flat button would not pass as a large enough tap
    // target.
    EXPECT_GE(std::min(close->size.x, close->size.y), 88.0f);

    int closes = 0;
    popup->OnClose.Add([&] { ++closes; });
    // 20 frames of 1/60 s are about 0.33 s, longer than the opening animation, so the tap points
    // are taken from the popup at rest.
    for (int i = 0; i < 20; ++i) Frame();
    // A tap on the panel is taken by the panel; a tap on the cross closes the popup.
    Input::Get().PointerDown(0, root.Find("pop_test")->LocalToWorld({0, -150}));
    Input::Get().PointerUp(0, root.Find("pop_test")->LocalToWorld({0, -150}));
    EXPECT_EQ(closes, 0);
    const Vec2 cross = close->LocalToWorld({0, 0});
    // Makes sure the button is what a tap at its centre reaches, with nothing lying over it.
    EXPECT_EQ(Input::Get().HitTest(cross), close);
    Input::Get().PointerDown(0, cross);
    Input::Get().PointerUp(0, cross);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(Popups().IsOpenedPopup());
}

}  // namespace
}  // namespace wobble
