#pragma once
// The game screen's story-escape button: shows its price and, when the wallet covers it, pays and
// starts the escape.
#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class EscapeButton : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    // The click: only while the screen is idle.
    void OnClick();

private:
    ScopedConnection click_;
};

}  // namespace wobble
