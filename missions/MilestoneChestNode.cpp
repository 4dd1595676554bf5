/*
 * Switches one chest between its shut, claimable and opened looks through handles taken in the
 * constructor, skipping parts that are missing. Set applies the flags and leaves the beat to
 * SetPulse, which scales the chest around the size read at construction.
 */
#include "missions/MilestoneChestNode.h"

#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/PopupTheme.h"

namespace wobble {

namespace {
NodeHandle HandleOf(Node* root, const char* path) {
    Node* n = root ? root->Find(path) : nullptr;
    return n ? n->Handle() : NodeHandle();
}
void Show(const NodeHandle& h, bool visible) {
    if (Node* n = h.Get()) n->SetActive(visible);
}
}  // namespace

MilestoneChestNode::MilestoneChestNode(Node* node)
    : node_(node ? node->Handle() : NodeHandle()),
      chest_(HandleOf(node, "chest")),
      circle_(HandleOf(node, "chest/chest_circle")),
      closed_(HandleOf(node, "chest/chest_closed")),
      open_(HandleOf(node, "chest/chest_open")),
      label_(HandleOf(node, "tf_day")) {
    if (Node* c = chest_.Get()) base_scale_ = c->scale;
}

Button* MilestoneChestNode::GetButton() const {
    Node* n = node_.Get();
    return n ? n->GetComponent<Button>() : nullptr;
}

// For the picture, the circle and the pulse, claimed wins over claimable. The button and the tint
// follow claimable alone, so a taken chest needs claimable passed as false to stop taking clicks.
void MilestoneChestNode::Set(int threshold, bool claimed, bool claimable) {
    if (Node* l = label_.Get())
        if (auto* t = l->GetComponent<Text>()) t->text = std::to_string(threshold);
    Show(open_, claimed);
    Show(closed_, !claimed);
    if (Button* b = GetButton()) b->interactable = claimable;
    Show(circle_, claimable && !claimed);
    if (Node* c = closed_.Get())
        if (auto* img = c->GetComponent<Image>())
            img->color = claimable ? PopupTheme::CLAIMABLE_TINT : Color{};
    SetPulse(claimable && !claimed);
}

void MilestoneChestNode::SetPulse(bool on) {
    Node* c = chest_.Get();
    if (!c) return;
    if (!on) {
        pulse_.Kill();
        // Killing the tween leaves the scale where the beat stopped, so it is set back to the
        // base.
        c->scale = base_scale_;
        return;
    }
    // A running beat is left alone, so repeated Set calls do not restart it from the middle.
    if (pulse_.IsActive()) return;
    pulse_ = Tweens::ScaleTo(c, base_scale_ * PULSE_SCALE, PULSE_TIME, Ease::InOutSine)
                 .SetLoops(-1, LoopType::Yoyo)
                 .SetOwner(c->Handle());
}

}  // namespace wobble
