#pragma once
// Fades a whole subtree and decides whether it takes pointer hits.
#include "platform/scene/Input.h"
#include "platform/scene/Node.h"

namespace wobble {

class CanvasGroup : public Component, public PointerFilter {
public:
    float alpha = 1;
    bool interactable = true;     // buttons below stop reacting when false
    bool blocks_raycasts = true;  // false lets hits pass through the whole subtree
    bool AcceptsHits() const override { return blocks_raycasts; }
    // Whether every group above (and on) this node lets its buttons react.
    static bool InteractableAt(const Node& node);
};

}  // namespace wobble
