#include "services/PopupReset.h"

#include "economy/GameData.h"
#include "monetisation/AdMobManager.h"
#include "scene/CustomDataManager.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/PopupButtons.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"

namespace wobble {

PopupReset* PopupReset::Create() {
    return PopupManager::GetInstance().Open<PopupReset>(kName);
}

void PopupReset::Register() {
    PopupManager::RegisterPopup<PopupReset>(kName);
}

void PopupReset::OnEnableChild() {
    FirebaseAnalyticsManager::Log("title2-reset");
    resetting_ = false;
    done_ = false;
    connections_.clear();
    BindPopupButton<PopupReset>(*this, "root/btn_reset", &PopupReset::OnClickReset, connections_);
    for (const char* path : {"root/btn_close", "btn_dimmed"})
        BindPopupButton<PopupReset>(*this, path, &PopupReset::Close, connections_);
}

void PopupReset::OnDisableChild() {
    connections_.clear();
}

void PopupReset::OnClickReset() {
    if (resetting_) return;
    resetting_ = true;
    FirebaseAnalyticsManager::Log("reset");
    AdMobManager::GetInstance().ShowInterstitialAd([h = handle()] {
        // The player asked for it: the reset happens even if the dialog went meanwhile.
        CustomDataManager::GetInstance().Reset();
        // The wiped mute option reads as off: the players follow at once (the music's own switch is read
        // again by the next PlayBGM).
        SoundManager::GetInstance().ApplyMute(GameData::OptionMute());
        if (auto* p = Resolve<PopupReset>(h)) {
            p->done_ = true;
            p->Close();
        }
    });
}

}  // namespace wobble
