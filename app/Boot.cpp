#include "app/Boot.h"

#include "app/GalleryScene.h"
#include "economy/GoldManager.h"
#include "economy/GoldTimer.h"
#include "economy/TimeSync.h"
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
    RegisterGalleryScene();
}

void Boot::Stop() {
    TimeSync::Shutdown();
    GoldTimer::DestroyInstance();
    GoldManager::DestroyInstance();
}

}  // namespace wobble
