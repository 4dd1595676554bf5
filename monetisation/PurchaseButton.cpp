/*
 * Opens the shop from a button, listening for either the press or the click as on_press says when
 * the component is enabled. Disabling drops the connection, so a hidden button cannot open
 * anything.
 */
#include "monetisation/PurchaseButton.h"

#include "monetisation/PopupPurchase.h"
#include "platform/scene/Template.h"
#include "platform/ui/Button.h"
#include "scene/SceneGame.h"

namespace wobble {

void PurchaseButton::Register() {
    Templates::RegisterComponent("PurchaseButton", [](Node& n, TemplateFields& f) {
        n.AddComponent<PurchaseButton>()->on_press = f.Bool("on_press", false);
    });
}

void PurchaseButton::OpenIfIdle() {
    SceneGame* game = SceneGame::GetInstance();
    // Any state but NONE blocks the shop; without a game screen nothing does.
    if (game && game->state_game != GameState::NONE) return;
    PopupPurchase::Create();
}

void PurchaseButton::OnEnable() {
    auto* b = node()->GetComponent<Button>();
    if (!b) return;
    entry_ = (on_press ? b->onPointerDown : b->onClick).Add([h = handle()] {
        auto* self = Resolve<PurchaseButton>(h);
        auto* button = self ? self->node()->GetComponent<Button>() : nullptr;
        // Checked at the moment of the event, so a button switched off after enabling stays
        // without effect.
        if (button && button->interactable) OpenIfIdle();
    });
}

void PurchaseButton::OnDisable() {
    entry_.Disconnect();
}

}  // namespace wobble
