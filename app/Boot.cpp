#include "app/Boot.h"

#include "app/GalleryScene.h"
#include "economy/GoldManager.h"
#include "economy/GoldTimer.h"
#include "economy/TimeSync.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "services/FirebaseAnalyticsManager.h"
#include "shell/GameSceneManager.h"

namespace wobble {

void Boot::Start() {
    FirebaseManager::GetInstance().InitializeFirebase();
    GameSceneManager::GetInstance().SetSceneName("init");
    TimeSync::Init();
    GoldManager::GetInstance().Gold();  // a fresh save gets its first gold written
    GoldTimer::GetInstance();
    RegisterReadoutScene();
    // The first-launch screens, each a template with its controller component on the root.
    for (const char* name : {"Splash", "Title", "Create"}) {
        std::string scene = name;
        scene[0] = static_cast<char>(scene[0] - 'A' + 'a');
        World::Get().RegisterScene(scene, [name] { return Templates::Instantiate(std::string("Prefabs/Scenes/") + name); });
    }
    RegisterGalleryScene();
}

void Boot::Stop() {
    TimeSync::Shutdown();
    GoldTimer::DestroyInstance();
    GoldManager::DestroyInstance();
}

}  // namespace wobble
