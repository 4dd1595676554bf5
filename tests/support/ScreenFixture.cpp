#include "tests/support/ScreenFixture.h"

#include "platform/Assets.h"
#include "platform/scene/World.h"
#include "platform/tween/Tween.h"
#include "platform/ui/EngineComponents.h"
#include "services/LocalizingManager.h"
#include "shell/BackManager.h"
#include "shell/PopupManager.h"

namespace wobble::test {

void ScreenFixture::ResetScreens() {
    Tweens::Reset();
    PopupManager::Reset();
    BackManager::Reset();
    World::Get().Reset();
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

}  // namespace wobble::test
