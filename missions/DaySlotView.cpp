/*
 * Draws one calendar day through handles taken in the constructor and checked at each use. The
 * constructor also remembers the original scale and text colours, and Set works from those and not
 * from the current look, so it can be called repeatedly with changing states.
 */
#include "missions/DaySlotView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace wobble {

namespace {
NodeHandle HandleOf(Node* root, const char* path) {
    Node* n = root ? root->Find(path) : nullptr;
    return n ? n->Handle() : NodeHandle();
}
Text* TextOf(const NodeHandle& h) {
    Node* n = h.Get();
    return n ? n->GetComponent<Text>() : nullptr;
}
void Show(const NodeHandle& h, bool visible) {
    if (Node* n = h.Get()) n->SetActive(visible);
}
constexpr Color kWhite{1, 1, 1, 1};
}  // namespace

// Index 6 has its amount at a deeper path and is the one slot that looks up mc_today; for the
// others frame_ stays empty.
DaySlotView::DaySlotView(Node* node, int index)
    : index_(index),
      root_(node ? node->Handle() : NodeHandle()),
      day_(HandleOf(node, "tf_day")),
      amount_(HandleOf(node, index == kLastIndex ? "rewards/reward_gem/tf_sub" : "tf_amount")),
      green_(HandleOf(node, "mc_green")),
      check_(HandleOf(node, "mc_check")),
      dim_(HandleOf(node, "dim")),
      frame_(index == kLastIndex ? HandleOf(node, "mc_today") : NodeHandle()) {
    if (node) base_scale_ = node->scale;
    if (Text* t = TextOf(day_)) day_color_ = t->style.color;
    if (Text* t = TextOf(amount_)) amount_color_ = t->style.color;
}

Button* DaySlotView::GetButton() const {
    Node* n = root_.Get();
    return n ? n->GetComponent<Button>() : nullptr;
}

void DaySlotView::Set(const std::string& day_label, int gems, bool done, bool claimable) {
    if (Text* t = TextOf(day_)) {
        t->text = day_label;
        t->style.color = claimable ? kWhite : day_color_;
    }
    if (Text* t = TextOf(amount_)) {
        t->text = std::to_string(gems);
        // Starts from the remembered colour, because halving the current alpha on each call would
        // fade the text from 1 to 0.5 to 0.25.
        Color c = amount_color_;
        if (done) c.a *= PAST_TEXT_ALPHA;
        t->style.color = c;
    }
    Show(check_, done);
    Show(dim_, done);
    Show(green_, done || claimable);
    if (Button* b = GetButton()) b->interactable = claimable;
    Node* root = root_.Get();
    pulse_.Kill();
    if (root) {
        Tweens::KillAll(root->Handle());
        // A pulse stopped midway leaves the slot enlarged, so the scale is put back before a new
        // pulse may start from it.
        root->scale = base_scale_;
        if (claimable)
            pulse_ = Tweens::ScaleTo(root, base_scale_ * PULSE_SCALE, PULSE_TIME, Ease::InOutSine)
                         .SetLoops(-1, LoopType::Yoyo);
    }
    if (Node* frame = frame_.Get()) {
        // Sized here so the frame follows the slot's current size, 12 wider and higher.
        if (root) frame->size = root->size + Vec2{FRAME_MARGIN, FRAME_MARGIN};
        frame->SetActive(!done && !claimable);
    }
}

}  // namespace wobble
