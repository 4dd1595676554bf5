/*
 * Offers a share of the game's page and starts a fever round when the share succeeds.
 * OnEnableChild publishes the popup in pop and binds the buttons; OnClickShare locks the share
 * button, opens the sheet, and leads to Complete if the answer is positive while the popup is
 * still open. OnDisableChild withdraws pop, which is how a late answer learns that the popup has
 * closed.
 */
#include "services/PopupGift.h"

#include "economy/GameData.h"
#include "fever/PopupFever.h"
#include "platform/Services.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "services/FirebaseAnalyticsManager.h"
#include "shell/PopupManager.h"

namespace wobble {

PopupGift* PopupGift::pop = nullptr;
bool PopupGift::isResumed = false;

namespace {
Button* ButtonAt(Node& root, const char* path) {
    Node* n = root.Find(path);
    return n ? n->GetComponent<Button>() : nullptr;
}
}  // namespace

PopupGift* PopupGift::Create() {
    return PopupManager::GetInstance().Open<PopupGift>(kName);
}

void PopupGift::CheckResumed() {
    if (!isResumed) return;
    isResumed = false;
    Create();
}

void PopupGift::Register() {
    PopupManager::RegisterPopup<PopupGift>(kName);
}

void PopupGift::OnEnableChild() {
    pop = this;
    // Clears a lock left over from an earlier showing, on both the flag and the button.
    SetShareLocked(false);
    connections_.clear();
    const NodeHandle h = handle();
    auto bind = [&](const char* path, void (PopupGift::*handler)()) {
        if (Button* b = ButtonAt(*node(), path))
            connections_.emplace_back(b->onClick.Add([h, handler] {
                if (auto* self = Resolve<PopupGift>(h)) (self->*handler)();
            }));
    };
    bind("pop_gift/btn_share", &PopupGift::OnClickShare);
    bind("pop_gift/btn_close", &PopupGift::OnClickClose);
    bind("btn_dimmed", &PopupGift::OnClickClose);
    FirebaseAnalyticsManager::Log("popShere");
}

void PopupGift::SetShareLocked(bool locked) {
    shareLocked = locked;
    if (Button* b = ButtonAt(*node(), "pop_gift/btn_share")) b->interactable = !locked;
}

void PopupGift::OnClickShare() {
    FirebaseAnalyticsManager::Log("popShere-click");
    // The press is logged before this test, so a call refused by the lock still counts as a click.
    if (shareLocked) return;
    SetShareLocked(true);
    const NodeHandle h = handle();
    // The timer alone lifts the lock: a press at 0 s frees the button at 2 s, whether or not the
    // share sheet has answered.
    NodeTimers::After(h, kShareLock_sec, [h] {
        if (auto* self = Resolve<PopupGift>(h)) self->SetShareLocked(false);
    });
    Services::Share().ShareUrl(Services::Settings().share_url, [h](bool shared) {
        // A share that did not go through leaves the popup as it is.
        auto* self = Resolve<PopupGift>(h);
        // The popup may have been closed while the sheet was up; pop no longer points to it then,
        // and the answer is ignored.
        if (shared && self && pop == self) self->Complete();
    });
}

void PopupGift::OnClickClose() {
    FirebaseAnalyticsManager::Log("popShere-close");
    Close();
}

void PopupGift::Complete() {
    PopupFever::Create();
    Close();
}

void PopupGift::OnDisableChild() {
    connections_.clear();
    // Another instance may have put itself in pop since; its entry must stay.
    if (pop == this) pop = nullptr;
    // The very first fever needs no share (unless the popup is hidden because everything is freed).
    if (!node()->IsDestroyed() && !(GameData::TimeFever() > 0)) PopupFever::Create();
}

}  // namespace wobble
