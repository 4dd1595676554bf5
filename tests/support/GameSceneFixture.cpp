/*
 * Brings up the game screen on a prepared save; the order matters, since the managers must be
 * reset and the save written before the app boots and reads it.
 */
#include "tests/support/GameSceneFixture.h"

#include "platform/scene/World.h"
#include "scene/SceneGame.h"

namespace wobble::test {

void GameSceneFixture::OpenGame(int stage, const std::string& upgrades) {
    ResetGameState();
    memory_prefs.SetInt("isClear", stage);
    memory_prefs.SetString("firstName", "Pip");
    memory_prefs.SetString("petName", "Pip");
    memory_prefs.SetString("UpgradeManager.data", upgrades);
    boot.Start();
    World::Get().LoadScene("SceneGame");
    World::Get().EndFrame();
    Frames(5);
    game = SceneGame::GetInstance();
    // A failed ASSERT returns from this method only; the calling test goes on unless it checks for
    // the failure.
    ASSERT_NE(game, nullptr);
}

Node* GameSceneFixture::Area() const {
    return game->node()->Find("scrollview/area/area_ending");
}

void GameSceneFixture::TearDown() {
    ScreenFixture::TearDown();
    boot.Stop();
}

}  // namespace wobble::test
