/*
 * Walks from a node up through its parents, answering false at the first enabled group that is not
 * interactable.
 */
#include "platform/ui/CanvasGroup.h"

namespace wobble {

bool CanvasGroup::InteractableAt(const Node& node) {
    for (const Node* n = &node; n; n = n->Parent()) {
        const auto* g = n->GetComponent<CanvasGroup>();
        if (g && g->Enabled() && !g->interactable) return false;
    }
    return true;
}

}  // namespace wobble
