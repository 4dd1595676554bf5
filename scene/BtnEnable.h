#pragma once
// A two-state button: children "on" and "off" show the state, and the Button on the same node raises
// OnClick only while the state is on.
#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class BtnEnable : public Component {
public:
    // Raised with this button's node for a click while enabled.
    Event<Node*> OnClick;

    // Whether clicks are passed on (true at start).
    bool IsEnable() const { return isEnable; }
    // Shows "on" exactly when enabled and "off" otherwise.
    void SetEnable(bool enable);

    // Shows the state and listens to the Button on the same node while live.
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowState();

    bool isEnable = true;
    ScopedConnection click_;
};

}  // namespace wobble
