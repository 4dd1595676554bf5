#include "shell/GameSceneManager.h"

#include "economy/EconomyLinks.h"

namespace wobble {

GameSceneManager& GameSceneManager::GetInstance() {
    static GameSceneManager instance;
    return instance;
}

GameSceneManager::GameSceneManager() {
    Links().current_scene_name = [this] { return sceneName; };
}

}  // namespace wobble
