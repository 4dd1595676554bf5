/*
 * Adds screen state on top of the base fixture: the base is set up first and torn down last, so
 * screens are emptied while its services are still installed. Frames steps time without input, and
 * InputFrame also delivers queued presses.
 */
#include "tests/support/ScreenFixture.h"

#include "platform/Assets.h"
#include "platform/scene/Input.h"
#include "platform/scene/Node.h"
#include "platform/scene/World.h"
#include "platform/tween/Tween.h"
#include "platform/ui/EngineComponents.h"
#include "services/LocalizingManager.h"
#include "tests/support/PopupTestWorld.h"

namespace wobble::test {

void ScreenFixture::ResetScreens() {
    Tweens::Reset();
    ResetPopupWorld();
}

void ScreenFixture::SetUp() {
    GameFixture::SetUp();
    saved_assets_ = Assets::Dir();
    Assets::SetDir(std::string(WOBBLE_SOURCE_DIR) + "/assets");
    RegisterEngineComponents();
    ResetScreens();
    LocalizingManager::SetLanguage("en");
    PrepareAnalytics();
}

void ScreenFixture::TearDown() {
    ResetScreens();
    Assets::SetDir(saved_assets_);
    GameFixture::TearDown();
}

void ScreenFixture::Frames(int n, double dt_sec) {
    for (int i = 0; i < n; ++i) {
        loop.Step(dt_sec);
        World::Get().Update(static_cast<float>(dt_sec));
        World::Get().EndFrame();
    }
}

void ScreenFixture::InputFrame() {
    constexpr double kDt = 0.05;
    loop.Step(kDt);
    StepPopupFrame(static_cast<float>(kDt));
}

void ScreenFixture::Tap(Node& root, const std::string& path) {
    Node* n = root.Find(path);
    ASSERT_NE(n, nullptr) << path;
    // The canvas origin is its centre, so on 640 by 1136 this point lies 20 units in and 28 up
    // from the corner.
    const Vec2 at = path == "btn_dimmed" ? Vec2{-300, -540} : n->LocalToWorld({0, 0});
    Input::Get().PointerDown(1, at);
    // Press and release are both queued before the one frame that handles them.
    Input::Get().PointerUp(1, at);
    InputFrame();
}

}  // namespace wobble::test
