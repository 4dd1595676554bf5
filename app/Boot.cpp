/*
 * Brings up the game's managers, joins its modules through callbacks and registers components,
 * popups and scenes under their names; at the end it takes the managers down. Start loads no scene
 * itself: it leaves factories with the World, which the caller then asks for a scene by name.
 * Later registrations build on earlier ones, so the order of the calls in Start is part of its
 * meaning. Stop expects the scenes to be gone already, as GameSession resets the World before
 * calling it.
 */
#include "app/Boot.h"

#include "app/GalleryScene.h"

#include <filesystem>

#include "economy/EconomyLinks.h"
#include "economy/GoldManager.h"
#include "economy/GoldTimer.h"
#include "economy/SaveNotice.h"
#include "economy/TimeSync.h"
#include "fever/FeverRain.h"
#include "fever/PopupFever.h"
#include "missions/MissionTracker.h"
#include "missions/PopupDailyQuest.h"
#include "missions/PopupRetention.h"
#include "monetisation/AD2xButton.h"
#include "monetisation/AD2xManager.h"
#include "monetisation/AdBannerInset.h"
#include "monetisation/AdMobManager.h"
#include "monetisation/TestAdMob.h"
#include "monetisation/IAPManager.h"
#include "monetisation/PopupPurchase.h"
#include "monetisation/PurchaseScreens.h"
#include "platform/Assets.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "progression/EndingScenes.h"
#include "progression/PopupEscape2.h"
#include "progression/PopupKey.h"
#include "progression/Lv20Screens.h"
#include "progression/PopupHelpUpgrade.h"
#include "progression/PopupLv20.h"
#include "progression/PopupUpgrade.h"
#include "progression/ProgressionComponents.h"
#include "progression/UpgradeScreen.h"
#include "scene/BallGame.h"
#include "scene/Pet.h"
#include "scene/PopupCustom.h"
#include "scene/SceneGame.h"
#include "scene/SceneWidgets.h"
#include "scene/ViewPetCustom.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/LocalizingManager.h"
#include "services/PopupGift.h"
#include "services/PopupCoupon.h"
#include "services/PopupCrossPromotion.h"
#include "services/PopupYoutubeWindow.h"
#include "services/PopupLock.h"
#include "services/PopupExit.h"
#include "services/PopupOption.h"
#include "services/PopupReset.h"
#include "services/PopupReminder.h"
#include "services/RateManager.h"
#include "shell/GameSceneManager.h"
#include "shell/SceneSplash.h"
#include "tutorial/PopupAsk.h"
#include "tutorial/PopupTutorialPremium.h"
#include "tutorial/TutoriHand.h"
#include "tutorial/TutorialMarks.h"

namespace wobble {

// Two orders must hold: RegisterSceneGame comes after RegisterReadoutScene, because both supply
// the game screen and the later one has to stand, and RegisterTemplateScenes comes last, because
// it fills only names that are still free.
void Boot::Start() {
    // Started here as well as by the splash, so runs that start on another screen log from the start.
    FirebaseManager::GetInstance().InitializeFirebase();
    GameSceneManager::GetInstance().InstallLinks();
    TutorialMarks::InstallLinks();
    MissionTracker::InstallLinks();
    Links().localize = [](const std::string& key) { return LocalizingManager::GetStr(key); };
    // nullopt means that no game scene exists, which is not the same as a pet without premium. The
    // scene is looked up on each call, so no pointer to an old scene is kept.
    Links().pet_premium = []() -> std::optional<bool> {
        SceneGame* game = SceneGame::GetInstance();
        return game ? std::optional<bool>(game->IsPremium()) : std::nullopt;
    };
    GoldManager::GetInstance().Gold();  // a fresh save gets its first gold written
    // Called only so that the timer exists from here on; the returned instance is not needed.
    GoldTimer::GetInstance();
    SaveNotice::Install();
    RegisterReadoutScene();
    RegisterFirstLaunchScreens();
    RegisterPetViews();
    RegisterSceneWidgets();
    RegisterPetComponents();
    RegisterPetPopups();
    PopupLock::Register();
    PopupOption::Register();
    PopupExit::Register();
    PopupReset::Register();
    RegisterFeverComponents();
    PopupFever::Register();
    PopupGift::Register();
    PopupCoupon::Register();
    PopupCrossPromotion::Register();
    PopupYoutubeWindow::Register();
    CrossPromotionSessionPolicy::Install();
    PopupReminder::Register();
    PopupKey::Register();
    PopupEscape2::Register();
    RegisterBallGame();
    RegisterSceneGame();  // replaces the readout stand-in
    RegisterProgressionComponents();
    RegisterLv20Screens();
    RegisterUpgradeScreen();
    RegisterEndings();
    // PopupUpgrade reaches these popups through hooks filled here, so they must be set before an
    // upgrade popup can use them.
    PopupUpgrade::open_help = [](int n) -> PopupBase* { return PopupHelpUpgrade::Open(n); };
    PopupUpgrade::open_lv20 = [](int type) -> PopupBase* { return PopupLv20::Open(type); };
    PopupUpgrade::open_shop_lv20 = []() -> PopupBase* { return PopupShopLv20::Create(); };
    SceneGame::open_upgrades = [] { PopupUpgrade::Create(); };
    PopupPurchase::Register();
    SceneGame::open_purchase = [] { PopupPurchase::Create(); };
    // Without a game scene the call does nothing.
    PopupUpgrade::on_shop_hud = [](bool open) {
        if (SceneGame* game = SceneGame::GetInstance()) game->SetShopHud(open);
    };
    RegisterMissionsPopup();
    PopupRetention::Register();
    PopupAsk::Register();
    PopupTutorialPremium::Register();
    TutoriHand::InstallLinks();
    RateManager::InstallLinks();
    RegisterAD2xWidgets();
    TestAdMob::Register();
    AdBannerInset::Register();
    AdMobManager::InstallLinks();
    AD2xManager::InstallLinks();
    RegisterGalleryScene();
    RegisterPurchaseScreens();
    RegisterTemplateScenes();
}

// The match is exact and case matters: "game" gives "SceneGame", while "Game" comes back unchanged
// and so means the template of that name. The result may name no scene at all; the caller has to
// check it with HasScene.
std::string Boot::SceneForName(const std::string& name) {
    static const std::pair<const char*, const char*> kLogical[] = {
        {"init", "SceneSplash"}, {"title", "SceneTitle"}, {"create", "SceneCreate"}, {"game", "SceneGame"}};
    for (const auto& [logical, scene] : kLogical)
        if (name == logical) return scene;
    return name;
}

void RegisterTemplateScenes() {
    // Any screen template can be looked at by its file name (--scene Game), before its code exists.
    namespace fs = std::filesystem;
    std::error_code ec;
    // With ec passed in, a missing or unreadable folder gives an empty range instead of an
    // exception, and no template scenes are added.
    for (const auto& entry : fs::directory_iterator(Assets::Dir() + "/prefabs/Scenes", ec)) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        // A scene registered by code keeps its name; the bare template never replaces it.
        if (World::Get().HasScene(name)) continue;
        // name is captured by value because the factory runs long after this loop has ended. The
        // template is built only then, so registering stays cheap.
        World::Get().RegisterScene(name, [name] { return Templates::Instantiate("Prefabs/Scenes/" + name); });
    }
}

// Takes the notice, the timer and the wallet down in the reverse of the order in which Start
// brought them up. The hooks and registrations made by Start are left in place.
void Boot::Stop() {
    SaveNotice::Uninstall();
    TimeSync::Shutdown();
    GoldTimer::DestroyInstance();
    GoldManager::DestroyInstance();
    IAPManager::DestroyInstance();
}

}  // namespace wobble
