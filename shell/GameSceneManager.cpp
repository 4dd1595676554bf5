/*
 * Records a scene's name, then hands the load to the fade as a callback.
 */
#include "shell/GameSceneManager.h"

#include "economy/EconomyLinks.h"
#include "platform/scene/World.h"
#include "shell/SceneFade.h"

namespace wobble {

GameSceneManager& GameSceneManager::GetInstance() {
    static GameSceneManager instance;
    return instance;
}

void GameSceneManager::LoadScene(const std::string& name) {
    sceneName = name;
    // The capture copies the name, so the callback does not depend on the caller's string.
    SceneFade::Run([name] { World::Get().LoadScene(name); });
}

void GameSceneManager::InstallLinks() {
    Links().current_scene_name = [this] { return sceneName; };
}

}  // namespace wobble
