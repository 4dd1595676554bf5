#include "shell/PopupBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/render/SceneRenderer.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "shell/BackManager.h"
#include "shell/PopupManager.h"
#include "tests/support/PopupTestWorld.h"

namespace wobble {
namespace {

// Keeps the shapes a frame draws: their size, alpha and horizontal scale on screen.
struct ShapeRecorder : RenderContext {
    struct Shape {
        Vec2 size;
        float alpha;
        float scale;
    };
    void DrawSvg(const std::string&, const Affine&, Vec2, Vec2, Color, FillMethod, float) override {}
    void DrawShape(const ShapeStyle&, const Affine& world, Vec2, Vec2 size, Color tint, FillMethod,
                   float) override {
        // The distance between two mapped points one unit apart gives the horizontal scale: a
        // panel at rest yields 1.5.
        const Vec2 a = world.Apply({0, 0}), b = world.Apply({1, 0});
        shapes.push_back({size, tint.a, b.x - a.x});
    }
    void DrawText(const std::string&, const TextStyle&, const Affine&, Vec2, Vec2, float) override {}
    Vec2 MeasureText(const std::string&, const TextStyle&, float) override { return {}; }
    void PushClip(const Affine&, Vec2, Vec2) override {}
    void PopClip() override {}
    // The shape of this size drawn last frame, if any.
    const Shape* Find(Vec2 size) const {
        // Shapes are told apart by size alone, so the one looked for needs a size of its own, as
        // the 300 by 300 panel has. The pointer is good until the next frame clears the list.
        for (const auto& s : shapes)
            if (s.size == size) return &s;
        return nullptr;
    }
    std::vector<Shape> shapes;
};

// Counts how often the popup is shown and hidden, as seen by a class derived from it.
struct CountingPopup : PopupBase {
    void OnEnableChild() override { ++enables; }
    void OnDisableChild() override { ++disables; }
    int enables = 0, disables = 0;
};

constexpr Vec2 kPanel{300, 300};
constexpr Vec2 kRestScale{1.5f, 1.5f};

Image* AddShape(Node& n, Vec2 size, float alpha = 1) {
    n.size = size;
    auto* img = n.AddComponent<Image>();
    // Sends the image through DrawShape, the call the recorder keeps; its DrawSvg does nothing.
    img->use_shape = true;
    img->color.a = alpha;
    return img;
}

// A popup with a dim and a panel (drawn at 1.5 times its size), over a scene button at the same spot.
class PopupBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        ResetAll();
        Node* below = World::Get().SceneRoot().CreateChild("below");
        AddShape(*below, {100, 100});
        below->AddComponent<Button>()->onClick.Add([this] { ++below_clicks; });
        Node* layer = World::Get().PersistentRoot().CreateChild("layer");
        layer->size = {640, 1136};
        Node* root = layer->CreateChild("PopupTest");
        root->size = {640, 1136};
        AddShape(*root->CreateChild("btn_dimmed"), {640, 1136}, 0.6f);
        Node* panel = root->CreateChild("pop_test");
        AddShape(*panel, kPanel);
        panel->scale = kRestScale;
        Node* ok = panel->CreateChild("btn_ok");
        AddShape(*ok, {100, 100});
        ok->AddComponent<Button>()->onClick.Add([this] { ++ok_clicks; });
        // Switched off before the popup component is added, so that it becomes active through Open
        // and the enable count starts there.
        root->SetActive(false);
        popup = root->AddComponent<CountingPopup>();
        popup->OnClose.Add([this] {
            ++closes;
            // Noted inside the listener, because the order matters: by the time it is told, the
            // popup must be hidden and off the back stack.
            hidden_when_told = !popup->node()->ActiveSelf();
            on_stack_when_told = !BackManager::GetInstance().List().empty();
        });
    }
    void TearDown() override {
        ResetAll();
        Log::SetQuiet(false);
    }
    static void ResetAll() { test::ResetPopupWorld(); }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Input::Get().BeginFrame();
            World::Get().Update(1.0f / 60);
            // Cleared just before drawing, so after several frames the list holds the last one
            // alone.
            drawn.shapes.clear();
            SceneRenderer::DrawWorld(World::Get(), drawn);
            Input::Get().EndFrame();
            World::Get().EndFrame();
        }
    }
    // Thirty frames, half a second, must be enough for the entry animation; the tests need a popup
    // at rest.
    void OpenFully() {
        popup->Open();
        Frame(30);
        ASSERT_FALSE(popup->IsAnimating());
    }
    static void Tap(Vec2 p) {
        Input::Get().PointerDown(0, p);
        Input::Get().PointerUp(0, p);
    }
    Node* Panel() const { return popup->node()->Find("pop_test"); }
    float DimAlpha() const { return popup->node()->Find("btn_dimmed")->GetComponent<Image>()->color.a; }

    CountingPopup* popup = nullptr;
    ShapeRecorder drawn;
    int closes = 0, below_clicks = 0, ok_clicks = 0;
    // Both start at the value that would fail the test, so a listener that never ran cannot pass.
    bool hidden_when_told = false, on_stack_when_told = true;
};

TEST_F(PopupBaseTest, ClosingIsImmediateForTheGameWhileTheExitOnlyShows) {
    OpenFully();
    // The exit's length in whole frames, plus one for the part that the cast cuts off.
    const int frames_to_go = static_cast<int>(PopupBase::kCloseDuration_sec * 60) + 1;
    popup->Close();
    // Everything the game can see happened inside Close, in order: hidden, off the stack, told.
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(hidden_when_told);
    EXPECT_FALSE(on_stack_when_told);
    EXPECT_EQ(popup->disables, 1);
    EXPECT_TRUE(popup->IsClosingOnScreen());
    popup->Close();  // already closed: quiet
    EXPECT_EQ(closes, 1);

    // On screen it shrinks and fades over the next frames, and touches go through to the screen.
    Frame(2);
    const ShapeRecorder::Shape* panel = drawn.Find(kPanel);
    ASSERT_NE(panel, nullptr) << "the exit is not drawn";
    EXPECT_LT(panel->alpha, 1.0f);
    EXPECT_GT(panel->alpha, 0.0f);
    EXPECT_LT(panel->scale, kRestScale.x);
    // The exit shrinks from 1.5 towards 1.5 times the end scale, so the drawn scale lies between
    // them; the small margin allows for float rounding.
    EXPECT_GT(panel->scale, kRestScale.x * PopupBase::kCloseEndScale - 1e-3f);
    // The popup's button and the scene's button share this spot. During the exit the tap must
    // reach the scene.
    Tap({0, 0});
    EXPECT_EQ(below_clicks, 1);
    EXPECT_EQ(ok_clicks, 0);
    // Only the drawing borrowed the scale: the popup itself rests.
    EXPECT_EQ(Panel()->scale, kRestScale);

    Frame(frames_to_go);
    EXPECT_FALSE(popup->IsClosingOnScreen());
    EXPECT_EQ(drawn.Find(kPanel), nullptr);
    EXPECT_EQ(World::Get().PersistentRoot().Find("layer")->ChildCount(), 1u);  // the stand-in is gone
    // The fade may not leave its mark on the real dim, which keeps its alpha of 0.6 for the next
    // opening.
    EXPECT_FLOAT_EQ(DimAlpha(), 0.6f);
    EXPECT_EQ(closes, 1);
}

TEST_F(PopupBaseTest, OpeningAgainDuringTheExitEndsItAndTheBackStackStaysRight) {
    OpenFully();
    popup->Close();
    Frame(3);
    popup->Open();
    // Opening cuts the exit short at once, without waiting for a frame.
    EXPECT_FALSE(popup->IsClosingOnScreen());
    EXPECT_TRUE(popup->node()->ActiveInHierarchy());
    EXPECT_EQ(popup->enables, 2);
    // A single entry: opening again must not put the popup on the stack twice.
    EXPECT_EQ(BackManager::GetInstance().List(), (std::vector<NodeHandle>{popup->handle()}));
    EXPECT_TRUE(popup->IsAnimating());  // its entry plays again
    Frame(30);
    // The entry has to end at the panel's own 1.5, not at a scale picked up from the exit it
    // interrupted.
    EXPECT_EQ(Panel()->scale, kRestScale);
    EXPECT_FLOAT_EQ(DimAlpha(), 0.6f);
    const ShapeRecorder::Shape* panel = drawn.Find(kPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->alpha, 1.0f);
    Tap({0, 0});
    EXPECT_EQ(ok_clicks, 1);
    EXPECT_EQ(below_clicks, 0);

    // The back key closes it once more, and only once.
    Input::Get().BackKey();
    Frame();
    Input::Get().BackKey();
    Frame();
    // One close came from the call at the start and one from the first key; the second key finds
    // the popup already closed.
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(popup->node()->ActiveSelf());
}

TEST_F(PopupBaseTest, AListenerThatReopensOnCloseGetsAPopupWithoutAnExit) {
    OpenFully();
    // Reopens from inside Close, before it returns. Close then has to notice that the popup is
    // active again and show no exit over it.
    auto reopen = popup->OnClose.Add([this] { popup->Open(); });
    popup->Close();
    EXPECT_TRUE(popup->node()->ActiveSelf());
    EXPECT_FALSE(popup->IsClosingOnScreen());
    Frame(30);
    EXPECT_EQ(World::Get().PersistentRoot().Find("layer")->ChildCount(), 1u);
    EXPECT_EQ(BackManager::GetInstance().List().size(), 1u);
}

}  // namespace
}  // namespace wobble
