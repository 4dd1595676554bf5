/*
 * Turns raw pointer, key and text calls into callbacks on components of the node tree. A press is
 * hit-tested against the persistent root first and the scene root second, then climbs from the
 * node hit to the nearest willing handler. The result is stored per pointer id, and later moves
 * and the release work from that record. Handlers are raw pointers paired with a NodeHandle that
 * tells whether their node still lives. Events are fed in first, then BeginFrame latches the back
 * key, and EndFrame clears what was gathered for the frame.
 */
#include "platform/scene/Input.h"

#include <cmath>

#include "platform/render/RenderContext.h"
#include "platform/scene/World.h"

namespace wobble {

namespace {

// Depth first, last child first: a later sibling wins over an earlier one and a child over its
// parent. A node that blocks nothing returns nullptr, so the caller goes on to the sibling before
// it.
Node* HitNode(Node& n, Vec2 world) {
    if (!n.ActiveInHierarchy()) return nullptr;
    // Groups that let hits through switch their whole subtree off for hits.
    for (const auto& c : n.Components()) {
        if (auto* f = dynamic_cast<const PointerFilter*>(c.get()); f && c->Enabled() && !f->AcceptsHits())
            return nullptr;
    }
    bool clips = false;
    for (const auto& c : n.Components())
        if (auto* cl = dynamic_cast<const Clipper*>(c.get()); cl && c->Enabled() && cl->ClipsChildren())
            clips = true;
    const bool inside = n.ContainsWorldPoint(world);
    // A child may stick out of its parent and still be hit; only an enabled clipper confines its
    // children to its own rectangle.
    if (!clips || inside) {
        for (std::size_t i = n.ChildCount(); i-- > 0;)
            if (Node* hit = HitNode(*n.Child(i), world)) return hit;
    }
    if (!inside) return nullptr;
    for (const auto& c : n.Components())
        if (auto* t = dynamic_cast<const RaycastTarget*>(c.get()); t && c->Enabled() && t->BlocksPointer())
            return &n;
    return nullptr;
}

// Starts at n itself. With for_drag set, handlers that take no drags are stepped over, so a drag
// begun on a plain button can reach a scrolling ancestor.
PointerHandler* HandlerAbove(Node* n, Node** owner, bool for_drag) {
    for (; n; n = n->Parent()) {
        for (const auto& c : n->Components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (!h || !c->IsActiveAndEnabled() || !h->WantsPointer()) continue;
            if (for_drag && !h->HandlesDrag()) continue;
            *owner = n;
            return h;
        }
    }
    *owner = nullptr;
    return nullptr;
}

}  // namespace

Input& Input::Get() {
    static Input input;
    return input;
}

void Input::Reset() {
    presses_.clear();
    pressed_this_frame_.clear();
    press_count_this_frame_ = 0;
    back_pressed_ = back_this_frame_ = false;
    focus_ = nullptr;
    focus_owner_ = NodeHandle();
}

Node* Input::HitTest(Vec2 world) {
    Node* hit = HitNode(World::Get().PersistentRoot(), world);
    return hit ? hit : HitNode(World::Get().SceneRoot(), world);
}

Input::Press* Input::FindPress(int pointer_id) {
    for (auto& p : presses_)
        if (p.pointer_id == pointer_id) return &p;
    return nullptr;
}

void Input::PointerDown(int pointer_id, Vec2 world) {
    last_position_ = world;
    // A second down without a release first finishes the old press, which keeps one record per id;
    // the hit test comes after, so it sees what that release changed.
    if (FindPress(pointer_id)) PointerUp(pointer_id, world);
    Node* hit = HitTest(world);
    // Touching anything but the focused field (or a part of it) ends typing.
    auto inside_focus = [&] {
        Node* owner = focus_owner_.Get();
        for (Node* n = hit; n && owner; n = n->Parent())
            if (n == owner) return true;
        return false;
    };
    if (focus_ && !inside_focus()) {
        TextReceiver* old = focus_;
        focus_ = nullptr;
        if (focus_owner_.Alive()) old->OnFocusLost();
    }
    Press p{};
    p.pointer_id = pointer_id;
    p.event.pointer_id = pointer_id;
    p.event.position = p.event.press_position = world;
    Node* owner = nullptr;
    p.handler = HandlerAbove(hit, &owner, false);
    if (owner) p.pressed = owner->Handle();
    if (hit) pressed_this_frame_.push_back(hit->Handle());
    ++press_count_this_frame_;
    presses_.push_back(p);
    Press& stored = presses_.back();
    if (stored.handler) stored.handler->OnPointerDown(stored.event);
}

void Input::PointerMove(int pointer_id, Vec2 world) {
    last_position_ = world;
    Press* p = FindPress(pointer_id);
    if (!p) return;
    p->event.delta = world - p->event.position;
    p->event.position = world;
    if (!p->event.dragging) {
        const Vec2 d = world - p->event.press_position;
        // Measured from the press, not the last move: from (0, 0), a move to (6, 8) is 10 units
        // and waits, (9, 12) is 15 and can start the drag.
        if (std::hypot(d.x, d.y) < kDragThreshold) return;
        Node* start = p->pressed.Get();
        if (!start) start = HitTest(p->event.press_position);
        Node* owner = nullptr;
        p->drag_handler = HandlerAbove(start, &owner, true);
        if (!p->drag_handler) return;
        p->dragged = owner->Handle();
        p->event.dragging = true;
        // The press turned into a drag: the pressed element lets go without a click.
        if (p->handler && p->pressed.Alive() && p->handler != p->drag_handler)
            p->handler->OnPointerUp(p->event);
        if (p->handler != p->drag_handler) p->handler = nullptr;
        p->drag_handler->OnBeginDrag(p->event);
        return;
    }
    if (p->drag_handler && p->dragged.Alive()) p->drag_handler->OnDrag(p->event);
}

void Input::PointerUp(int pointer_id, Vec2 world) {
    last_position_ = world;
    Press* p = FindPress(pointer_id);
    if (!p) return;
    // Copied and erased before any callback, because a handler that feeds or resets input may
    // change presses_ and invalidate p.
    Press press = *p;
    std::erase_if(presses_, [&](const Press& q) { return q.pointer_id == pointer_id; });
    press.event.delta = world - press.event.position;
    press.event.position = world;
    if (press.event.dragging) {
        if (press.drag_handler && press.dragged.Alive()) press.drag_handler->OnEndDrag(press.event);
        return;
    }
    if (!press.handler || !press.pressed.Alive()) return;
    press.handler->OnPointerUp(press.event);
    // A click needs the release over the same element.
    Node* owner = nullptr;
    PointerHandler* over = HandlerAbove(HitTest(world), &owner, false);
    // Handlers are compared, not nodes, so releasing on another child of the same button still
    // clicks; the handle is checked again because OnPointerUp may have destroyed the node.
    if (over == press.handler && press.pressed.Alive()) press.handler->OnPointerClick(press.event);
}

void Input::Text(const std::string& utf8) {
    if (focus_ && focus_owner_.Alive()) focus_->OnTextInput(utf8);
}

void Input::Backspace() {
    if (focus_ && focus_owner_.Alive()) focus_->OnBackspace();
}

void Input::SetFocus(TextReceiver* receiver, NodeHandle owner) {
    if (focus_ && focus_ != receiver && focus_owner_.Alive()) focus_->OnFocusLost();
    focus_ = receiver;
    focus_owner_ = owner;
}

TextReceiver* Input::Focus() const {
    return focus_owner_.Alive() ? focus_ : nullptr;
}

void Input::EndFrame() {
    pressed_this_frame_.clear();
    press_count_this_frame_ = 0;
    back_this_frame_ = false;
}

void Input::BeginFrame() {
    // Several back presses between two calls merge into one.
    back_this_frame_ = back_pressed_;
    back_pressed_ = false;
    if (back_this_frame_) OnBackKey.Invoke();
}

}  // namespace wobble
