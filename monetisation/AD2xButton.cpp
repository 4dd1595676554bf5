/*
 * Drives two boost widgets by polling. An offer button works out each frame, and on each
 * AD2xManager::OnChange, whether it should show, and SetShown touches the node only when that
 * answer changes. A click shows a rewarded ad whose reward goes to AD2xManager::AddTime, which
 * raises OnChange and so refreshes buttons and timer together.
 */
#include "monetisation/AD2xButton.h"

#include <cstdio>

#include "economy/GameData.h"
#include "monetisation/AD2xManager.h"
#include "monetisation/AdMobManager.h"
#include "platform/scene/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "scene/SceneGame.h"

namespace wobble {

namespace {

CanvasGroup& GroupOf(Node& n) {
    if (auto* g = n.GetComponent<CanvasGroup>()) return *g;
    return *n.AddComponent<CanvasGroup>();
}

// Looks the manager up without making it, since this is asked every frame; no manager means not
// ready.
bool RewardedReady() {
    AdMobManager* ads = AdMobManager::Existing();
    return ads && ads->IsRewardedReady();
}

}  // namespace

void AD2xOfferButton::OnEnable() {
    if (auto* b = node()->GetComponent<Button>()) {
        const NodeHandle h = handle();
        click_ = b->onClick.Add([h] {
            if (auto* self = Resolve<AD2xOfferButton>(h)) self->OnClick();
        });
    }
    const NodeHandle h = handle();
    change_ = AD2xManager::OnChange.Add([h] {
        if (auto* self = Resolve<AD2xOfferButton>(h)) self->Refresh();
    });
    // OnDisable killed the pulse, so the next SetShown has to run in full even when the answer is
    // the same as before.
    applied_ = false;
    Refresh();
}

void AD2xOfferButton::OnDisable() {
    click_.Disconnect();
    change_.Disconnect();
    pulse_.Kill();
}

void AD2xOfferButton::Update(float) {
    Refresh();
}

void AD2xOfferButton::Refresh() {
    SetShown(GameData::IsClear() > 3 && Offered(AD2xManager::GetRemainingTime()) && RewardedReady());
}

void AD2xOfferButton::SetShown(bool shown) {
    // shown_ starts false, so without applied_ a button hidden from the start would never have its
    // alpha and touch flags written.
    if (shown == shown_ && applied_) return;
    shown_ = shown;
    applied_ = true;
    CanvasGroup& group = GroupOf(*node());
    group.alpha = shown ? 1 : 0;
    group.interactable = shown;
    group.blocks_raycasts = shown;
    pulse_.Kill();
    Node* face = node()->Find("image");
    if (!face) return;
    // Back to rest size first, so a new pulse starts from 1 and not from wherever the last one
    // stopped.
    face->scale = {1, 1};
    if (shown) pulse_ = Tweens::ScaleTo(face, 1.08f, 0.6f, Ease::InOutQuad).SetLoops(-1, LoopType::Yoyo);
}

void AD2xOfferButton::OnClick() {
    SceneGame* game = SceneGame::GetInstance();
    if (!shown_ || (game && game->State() != GameState::NONE)) return;
    // The reward captures the span by value and not the button, so the time is added even if the
    // button is gone by then.
    const std::int64_t span = SpanMs();
    AdMobManager::GetInstance().ShowRewardedAd(AdType(), [span] { AD2xManager::AddTime(span); });
}

void AD2xTimer::OnEnable() {
    const NodeHandle h = handle();
    change_ = AD2xManager::OnChange.Add([h] {
        if (auto* self = Resolve<AD2xTimer>(h)) self->Refresh();
    });
    Refresh();
}

void AD2xTimer::OnDisable() {
    change_.Disconnect();
}

std::string AD2xTimer::Format(int remaining_ms) {
    // Rounds down to whole seconds: 299999 ms gives 299 s, shown as "04:59". Zero and negative
    // times give "00:00".
    const int total = remaining_ms > 0 ? remaining_ms / 1000 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", total / 60, total % 60);
    return text;
}

void AD2xTimer::Refresh() {
    const int remaining = AD2xManager::GetRemainingTime();
    const bool shown = GameData::IsClear() > 1 && remaining > 0;
    GroupOf(*node()).alpha = shown ? 1 : 0;
    GroupOf(*node()).blocks_raycasts = false;
    if (!shown) return;
    if (Node* tf = node()->Find("tf_time"))
        if (auto* t = tf->GetComponent<Text>()) {
            const std::string text = Format(remaining);
            // Refresh runs every frame, but the text changes about once a second, so equal text is
            // not written again.
            if (t->text != text) t->text = text;
        }
}

void RegisterAD2xWidgets() {
    Templates::RegisterComponent("AD2xButton",
                                 [](Node& n, TemplateFields&) { n.AddComponent<AD2xButton>(); });
    Templates::RegisterComponent("AD2xMoreButton",
                                 [](Node& n, TemplateFields&) { n.AddComponent<AD2xMoreButton>(); });
    Templates::RegisterComponent("AD2xTimer", [](Node& n, TemplateFields&) { n.AddComponent<AD2xTimer>(); });
}

}  // namespace wobble
