#include "services/PopupExit.h"

#include "platform/Services.h"
#include "platform/ui/Button.h"
#include "services/FirebaseAnalyticsManager.h"
#include "shell/PopupManager.h"

namespace wobble {

void PopupExit::Register() {
    PopupManager::RegisterPopup<PopupExit>(kName);
}

void PopupExit::OnEnableChild() {
    FirebaseAnalyticsManager::Log("popExit");
    connections_.clear();
    const NodeHandle h = handle();
    auto bind = [&](const char* path, void (PopupExit::*fn)()) {
        Node* n = node()->Find(path);
        if (auto* b = n ? n->GetComponent<Button>() : nullptr)
            connections_.emplace_back(b->onClick.Add([h, fn] {
                if (auto* p = Resolve<PopupExit>(h)) (p->*fn)();
            }));
    };
    bind("pop_exit/btn_exit_no", &PopupExit::OnClickNo);
    bind("btn_dimmed", &PopupExit::OnClickNo);
    bind("pop_exit/btn_exit_yes", &PopupExit::OnClickYes);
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

void PopupExit::OnBackPressed() {
    OnClickNo();
}

}  // namespace wobble
