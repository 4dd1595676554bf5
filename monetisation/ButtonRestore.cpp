/*
 * Ties a button's click to the store's restore request for as long as the component is enabled.
 */
#include "monetisation/ButtonRestore.h"

#include "monetisation/IAPManager.h"
#include "platform/scene/Template.h"
#include "platform/ui/Button.h"

namespace wobble {

void ButtonRestore::Awake() {
    node()->SetActive(false);
}

void ButtonRestore::OnEnable() {
    auto* button = node()->GetComponent<Button>();
    if (!button) return;
    // Connected on enabling and dropped on disabling, so showing the button repeatedly does not
    // stack up restore requests.
    click_ = button->onClick.Add([] { IAPManager::GetInstance().RestorePurchases(); });
}

void ButtonRestore::OnDisable() {
    click_.Disconnect();
}

void ButtonRestore::Register() {
    Templates::RegisterComponent("ButtonRestore",
                                 [](Node& n, TemplateFields&) { n.AddComponent<ButtonRestore>(); });
}

}  // namespace wobble
