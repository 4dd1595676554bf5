#include "app/Boot.h"

#include "app/GalleryScene.h"
#include "economy/GoldManager.h"
#include "economy/GoldTimer.h"
#include "economy/TimeSync.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "services/FirebaseAnalyticsManager.h"
#include "shell/GameSceneManager.h"
#include "shell/SceneSplash.h"
#include "tutorial/TutorialMarks.h"

namespace wobble {

void Boot::Start() {
    GameSceneManager::GetInstance().InstallLinks();
    TutorialMarks::InstallLinks();
    GoldManager::GetInstance().Gold();  // a fresh save gets its first gold written
    GoldTimer::GetInstance();
    RegisterReadoutScene();
    RegisterFirstLaunchScreens();
    RegisterGalleryScene();
}

void Boot::Stop() {
    TimeSync::Shutdown();
    GoldTimer::DestroyInstance();
    GoldManager::DestroyInstance();
}

}  // namespace wobble
