#pragma once
// Starts the game's services in order and registers the scenes the app can show.
#include <string>

namespace wobble {

class Boot {
public:
    // Prepares analytics, the game clock and the wallet, and registers every scene.
    void Start();
    void Stop();
    // The scene a run starts on when no --scene is given.
    static std::string DefaultScene() { return "SceneSplash"; }
    // The scene a --scene name means: the logical names ("init", "title", "create", "game") name their
    // screens; anything else is a scene name as it stands.
    static std::string SceneForName(const std::string& name);
};

// Registers every template in prefabs/Scenes that has no scene yet, under its file name.
void RegisterTemplateScenes();

// Registers the economy readout, shown until the game's own screens exist.
void RegisterReadoutScene();

}  // namespace wobble
