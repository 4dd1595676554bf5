#pragma once
// The game screen's ways into the shop: the purchase button opens it on a click, the small one beside
// the gold on a press; both only while the pet is idle.
#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class PurchaseButton : public Component {
public:
    // "PurchaseButton" in templates; the field "on_press" opens on the press instead of the click.
    static void Register();
    // Opens the shop when the game screen is idle (or there is no game screen).
    static void OpenIfIdle();

    bool on_press = false;

    void OnEnable() override;
    void OnDisable() override;

private:
    ScopedConnection entry_;
};

}  // namespace wobble
