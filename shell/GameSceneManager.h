#pragma once
// Loads the screens and holds the logical name of the current one, which the production clock, the
// tutorial and others test.
#include <string>

namespace wobble {

class GameSceneManager {
public:
    static GameSceneManager& GetInstance();
    // Stores the scene's own name ("SceneTitle", ...) as the logical name, then loads it behind a short
    // fade (SceneFade); the new screen replaces the name with its logical one when it shows.
    void LoadScene(const std::string& name);
    void SetSceneName(const std::string& name) { sceneName = name; }
    const std::string& GetSceneName() const { return sceneName; }
    // Makes the production clock and others read this manager's name.
    void InstallLinks();

private:
    std::string sceneName;
};

}  // namespace wobble
