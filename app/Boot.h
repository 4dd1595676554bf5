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
};

// Registers every template in prefabs/Scenes that has no scene yet, under its file name.
void RegisterTemplateScenes();

// Registers the economy readout, shown until the game's own screens exist.
void RegisterReadoutScene();

}  // namespace wobble
