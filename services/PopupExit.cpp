/*
 * Asks whether to leave the game: "no" and the dim around the panel log the answer and close the
 * popup, while "yes" logs and quits the application. The buttons are bound on each enable and
 * released on disable.
 */
#include "services/PopupExit.h"

#include "platform/Services.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/PopupButtons.h"
#include "shell/PopupManager.h"

namespace wobble {

void PopupExit::Register() {
    PopupManager::RegisterPopup<PopupExit>(kName);
}

void PopupExit::OnEnableChild() {
    FirebaseAnalyticsManager::Log("popExit");
    connections_.clear();
    BindPopupButton<PopupExit>(*this, "pop_exit/btn_exit_no", &PopupExit::OnClickNo, connections_);
    BindPopupButton<PopupExit>(*this, "btn_dimmed", &PopupExit::OnClickNo, connections_);
    BindPopupButton<PopupExit>(*this, "pop_exit/btn_exit_yes", &PopupExit::OnClickYes, connections_);
}

void PopupExit::OnDisableChild() {
    connections_.clear();
}

void PopupExit::OnClickNo() {
    FirebaseAnalyticsManager::Log("popExit-no");
    Close();
}

void PopupExit::OnClickYes() {
    FirebaseAnalyticsManager::Log("popExit-yes");
    Services::Quit().Quit();
}

// Goes through OnClickNo, so a back press is also logged as "popExit-no".
void PopupExit::OnBackPressed() {
    OnClickNo();
}

}  // namespace wobble
