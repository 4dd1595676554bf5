#pragma once
// The restore-purchases button: hidden when created (stores deliver open orders by themselves); a
// screen that shows it gets a click that asks the store to restore.
#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class ButtonRestore : public Component {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Makes templates build it as "ButtonRestore".
    static void Register();

private:
    ScopedConnection click_;
};

}  // namespace wobble
