/*
 * Shows one of two child nodes for the state and relays clicks: OnEnable subscribes to the Button
 * beside it, and the handler checks isEnable at each click, so SetEnable takes effect without
 * subscribing again.
 */
#include "scene/BtnEnable.h"

#include "platform/Log.h"
#include "platform/ui/Button.h"

namespace wobble {

void BtnEnable::SetEnable(bool enable) {
    isEnable = enable;
    ShowState();
}

void BtnEnable::ShowState() {
    if (Node* on = node()->Find("on")) on->SetActive(isEnable);
    if (Node* off = node()->Find("off")) off->SetActive(!isEnable);
}

void BtnEnable::OnEnable() {
    ShowState();
    auto* button = node()->GetComponent<Button>();
    if (!button) {
        Log::Warn("ui", node()->Path() + ": BtnEnable without a Button; it never clicks");
        return;
    }
    click_ = button->onClick.Add([this] {
        if (isEnable) OnClick.Invoke(node());
    });
}

void BtnEnable::OnDisable() {
    click_.Disconnect();
}

}  // namespace wobble
