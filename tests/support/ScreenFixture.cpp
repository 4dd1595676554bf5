#include "tests/support/ScreenFixture.h"

#include "platform/Assets.h"
#include "platform/scene/Input.h"
#include "platform/scene/Node.h"
#include "platform/scene/World.h"
#include "platform/tween/Tween.h"
#include "platform/ui/EngineComponents.h"
#include "services/LocalizingManager.h"
#include "shell/BackManager.h"
#include "shell/PopupManager.h"

namespace wobble::test {

namespace {
void ResetScreens() {
    Tweens::Reset();
    PopupManager::Reset();
    BackManager::Reset();
    World::Get().Reset();
    Input::Get().Reset();
}
}  // namespace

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
    Input::Get().BeginFrame();
    Frames(1);
    Input::Get().EndFrame();
}

void ScreenFixture::Tap(Node& root, const std::string& path) {
    Node* n = root.Find(path);
    ASSERT_NE(n, nullptr) << path;
    const Vec2 at = path == "btn_dimmed" ? Vec2{-300, -540} : n->LocalToWorld({0, 0});
    Input::Get().PointerDown(1, at);
    Input::Get().PointerUp(1, at);
    InputFrame();
}

}  // namespace wobble::test
