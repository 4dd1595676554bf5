/*
 * Runs the title screen from the moment it is enabled to the tap on start. Awake keeps handles to
 * the button and the finger, OnEnable connects the events, and Refresh sets up what a full reset
 * must also restore: the scene name, the finger timer and the music. OnDisable drops the
 * connections and the timer. UITitleEye works apart from this, turning its eye toward the pointer
 * every frame.
 */
#include "shell/SceneTitle.h"

#include <cmath>

#include "economy/EconomyLinks.h"
#include "economy/TimeSync.h"
#include "monetisation/AdMobManager.h"
#include "platform/Services.h"
#include "platform/scene/Input.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/HapticManager.h"
#include "services/LocalizingManager.h"
#include "services/NotificationManager.h"
#include "services/SoundManager.h"
#include "services/StartupServices.h"
#include "shell/GameSceneManager.h"
#include "tutorial/TutorialMarks.h"

namespace wobble {

bool SceneTitle::isFirst = true;

void SceneTitle::Awake() {
    Node& root = *node();
    if (Node* b = root.Find("title1/btn_start2")) btn_start_ = b->Handle();
    if (Node* f = root.Find("title1/mc_tutori_ball")) {
        finger_ = f->Handle();
        f->SetActive(false);
    }
    // The splash makes these calls too, but the title is also registered as a scene of its own and
    // can be opened without passing through it.
    TimeSync::Init();
    RateManager::Init();
}

void SceneTitle::OnEnable() {
    NotificationManager::Init();
    NotificationManager::InitNotification();
    if (Node* b = btn_start_.Get()) {
        if (auto* button = b->GetComponent<Button>()) {
            // OnClickStart switches the button off, so it is switched on again each time the
            // screen is enabled.
            button->interactable = true;
            start_click_ = button->onClick.Add([h = handle()] {
                if (Node* n = h.Get())
                    if (auto* self = n->GetComponent<SceneTitle>()) self->OnClickStart();
            });
        }
        if (Node* label = b->Find("tf_label"))
            if (auto* t = label->GetComponent<Text>()) t->text = LocalizingManager::GetStr("title_start");
    }
    on_reset_ = Links().on_full_reset.Add([h = handle()] {
        if (Node* n = h.Get())
            if (auto* self = n->GetComponent<SceneTitle>()) self->Refresh();
    });
    Refresh();
    AdMobManager::GetInstance().LoadBanner();
    if (isFirst) {
        isFirst = false;
        AdMobManager::GetInstance().ShowOpeningAd();
    }
}

void SceneTitle::OnDisable() {
    start_click_.Disconnect();
    on_reset_.Disconnect();
    NodeTimers::Cancel(finger_task_);
    finger_task_ = 0;
}

void SceneTitle::Refresh() {
    GameSceneManager::GetInstance().SetSceneName("title");
    // Refresh can run again while the finger timer is pending. Cancelling first leaves one timer
    // and restarts the full delay; an id of 0 means none is held.
    NodeTimers::Cancel(finger_task_);
    finger_task_ = NodeTimers::After(handle(), kFingerDelaySec, [h = finger_] {
        if (Node* f = h.Get()) f->SetActive(true);
    });
    if (TutorialMarks::Get(31) && IsMobilePlatform()) CrossPromotion::Start();
    SoundManager::GetInstance().PlayBGM("sound_bgm_title", 0.5f, true);
}

void SceneTitle::HideFinger() {
    if (Node* f = finger_.Get()) f->SetActive(false);
    NodeTimers::Cancel(finger_task_);
    finger_task_ = 0;
}

void SceneTitle::OnClickStart() {
    HapticManager::Play(HapticManager::Level::Medium);
    // Switched off before the load is requested, so a second tap cannot start another one.
    if (Node* b = btn_start_.Get())
        if (auto* button = b->GetComponent<Button>()) button->interactable = false;
    // A missing name and an empty one both count as no pet and lead to the creation screen; a
    // saved "Pip" leads to the game.
    const bool has_pet = !Services::Prefs().GetString("firstName", "").empty();
    GameSceneManager::GetInstance().LoadScene(has_pet ? "SceneGame" : "SceneCreate");
    FirebaseAnalyticsManager::Log("title2-start");
    HideFinger();
}

// Angles run from the positive x axis: (1, 0) gives 0, (0, 2) gives 90 and (-1, 0) gives 180. The
// negated comparison also turns away a NaN length, which a plain "less than" test would let
// through.
std::optional<float> UITitleEye::LookAngle(Vec2 local) {
    const float len = std::hypot(local.x, local.y);
    if (!(len > 1e-4f)) return std::nullopt;
    return std::atan2(local.y / len, local.x / len) * 180.0f / 3.14159265f;
}

void UITitleEye::Update(float) {
    Node* eye = node()->Find("img_eye");
    if (!eye) return;
    // The pointer is converted into this node's coordinates first, and when there is no angle the
    // eye keeps its last rotation.
    if (auto angle = LookAngle(node()->WorldToLocal(Input::Get().PointerPosition()))) eye->rotation = *angle;
}

}  // namespace wobble
