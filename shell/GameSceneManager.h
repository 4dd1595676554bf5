#pragma once
// Holds the logical name of the current screen, which the production clock and others test.
#include <string>

namespace wobble {

class GameSceneManager {
public:
    static GameSceneManager& GetInstance();
    void SetSceneName(const std::string& name) { sceneName = name; }
    const std::string& GetSceneName() const { return sceneName; }

private:
    GameSceneManager();
    std::string sceneName;
};

}  // namespace wobble
