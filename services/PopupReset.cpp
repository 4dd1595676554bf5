#include "services/PopupReset.h"

#include "economy/GameData.h"
#include "monetisation/AdMobManager.h"
#include "platform/ui/Button.h"
#include "scene/CustomDataManager.h"
#include "services/FirebaseAnalyticsManager.h"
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
    const NodeHandle h = handle();
    auto bind = [&](const char* path, void (PopupReset::*fn)()) {
        Node* n = node()->Find(path);
        if (auto* b = n ? n->GetComponent<Button>() : nullptr)
            connections_.emplace_back(b->onClick.Add([h, fn] {
                if (auto* p = Resolve<PopupReset>(h)) (p->*fn)();
            }));
    };
    bind("root/btn_reset", &PopupReset::OnClickReset);
    bind("root/btn_close", &PopupReset::Close);
    bind("btn_dimmed", &PopupReset::Close);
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
