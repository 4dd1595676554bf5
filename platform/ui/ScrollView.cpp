#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/scene/Template.h"

namespace wobble {

namespace {

float& Axis(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float Axis(const Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// How far the content follows a finger that pulls it `overshoot` past an end: less and less the further.
float RubberDelta(float overshoot, float view_size) {
    if (overshoot == 0 || view_size <= 0) return 0;
    const float k = 1 - 1 / (std::fabs(overshoot) * 0.55f / view_size + 1);
    return std::copysign(k * view_size, overshoot);
}

// A critically damped spring towards target that never overshoots it.
float SmoothDamp(float current, float target, float* velocity, float smooth_sec, float dt_sec) {
    smooth_sec = std::max(0.0001f, smooth_sec);
    const float omega = 2 / smooth_sec;
    const float x = omega * dt_sec;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (*velocity + omega * change) * dt_sec;
    *velocity = (*velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    if ((target - current > 0) == (out > target)) {
        out = target;
        *velocity = 0;
    }
    return out;
}

constexpr float kStopSpeed = 1;           // units per second below which a glide ends
constexpr float kSnapDistance = 0.05f;    // a spring this close to its end is done
constexpr float kVelocitySmoothing = 10;  // per second: how fast drag speed follows the finger

}  // namespace

Node* ScrollView::Content() const {
    Node* c = node()->Find(content_path);
    if (!c && !warned_missing_) {
        warned_missing_ = true;
        Log::Warn("ui", "ScrollView " + node()->Path() + " has no content child \"" + content_path + "\"");
    }
    return c;
}

ScrollView::Bounds ScrollView::ComputeBounds(const Node& content) const {
    // The viewport rectangle seen from the content's parent (the viewport itself unless the path is deeper).
    const Node* parent = content.Parent();
    const Affine to_parent =
        parent == node() ? Affine{} : parent->WorldMatrix().Inverse() * node()->WorldMatrix();
    const Vec2 min = node()->RectMin(), max = min + node()->size;
    const Vec2 corners[] = {to_parent.Apply(min), to_parent.Apply({max.x, min.y}), to_parent.Apply(max),
                            to_parent.Apply({min.x, max.y})};
    Vec2 view_min = corners[0], view_max = corners[0];
    for (const Vec2& p : corners) {
        view_min = {std::min(view_min.x, p.x), std::min(view_min.y, p.y)};
        view_max = {std::max(view_max.x, p.x), std::max(view_max.y, p.y)};
    }
    Bounds b;
    b.view_size = view_max - view_min;
    const Vec2 rect_min = content.RectMin();
    for (int a = 0; a < 2; ++a) {
        const float s = Axis(content.scale, a);
        const float c_min = Axis(rect_min, a) * s;
        const float c_size = std::fabs(Axis(content.size, a) * s);
        float lo = Axis(view_max, a) - c_size - c_min;  // content's far end at the viewport's far end
        float hi = Axis(view_min, a) - c_min;           // content's near end at the viewport's near end
        // Content that fits sits at its start: left edge for x, top edge for y.
        if (lo > hi) {
            if (a == 0) {
                lo = hi;
            } else {
                hi = lo;
            }
        }
        Axis(b.lo, a) = lo;
        Axis(b.hi, a) = hi;
    }
    return b;
}

Vec2 ScrollView::PointerInContentParent(const Node& content, Vec2 world) const {
    return content.Parent()->WorldToLocal(world);
}

Vec2 ScrollView::NormalizedPosition() const {
    const Node* c = Content();
    if (!c) return {0, 1};
    const Bounds b = ComputeBounds(*c);
    Vec2 n{0, 1};
    for (int a = 0; a < 2; ++a) {
        const float range = Axis(b.hi, a) - Axis(b.lo, a);
        // Past an end this reads beyond 0..1, which is what pull-to-refresh style hints want.
        if (range > 0.001f) Axis(n, a) = (Axis(b.hi, a) - Axis(c->position, a)) / range;
    }
    return n;
}

void ScrollView::SetNormalizedPosition(Vec2 normalized) {
    Node* c = Content();
    if (!c) return;
    const Bounds b = ComputeBounds(*c);
    Vec2 pos = c->position;
    for (int a = 0; a < 2; ++a) {
        const float t = std::clamp(Axis(normalized, a), 0.0f, 1.0f);
        Axis(pos, a) = Axis(b.hi, a) - t * (Axis(b.hi, a) - Axis(b.lo, a));
    }
    // A finger still down keeps its grip on the content where it now is.
    if (dragging_) drag_start_content_ = drag_start_content_ + (pos - c->position);
    velocity_ = {0, 0};
    MoveContent(*c, pos);
    prev_position_ = pos;
}

void ScrollView::MoveContent(Node& content, Vec2 position) {
    if (position == content.position) return;
    content.position = position;
    onValueChanged.Invoke(NormalizedPosition());
}

void ScrollView::OnPointerDown(PointerEvent&) {
    StopMovement();
}

void ScrollView::OnBeginDrag(PointerEvent& e) {
    if (!IsActiveAndEnabled()) return;
    Node* c = Content();
    if (!c) return;
    dragging_ = true;
    drag_pointer_ = e.pointer_id;
    // From where the drag was recognised, so the content does not jump by the threshold.
    drag_start_pointer_ = PointerInContentParent(*c, e.position);
    drag_start_content_ = c->position;
    velocity_ = {0, 0};
    prev_position_ = c->position;
    has_prev_ = true;
}

void ScrollView::OnDrag(PointerEvent& e) {
    if (!dragging_ || e.pointer_id != drag_pointer_ || !IsActiveAndEnabled()) return;
    Node* c = Content();
    if (!c) return;
    const Vec2 delta = PointerInContentParent(*c, e.position) - drag_start_pointer_;
    const Bounds b = ComputeBounds(*c);
    Vec2 pos = c->position;
    for (int a = 0; a < 2; ++a) {
        if (!(a == 0 ? horizontal : vertical)) continue;
        const float raw = Axis(drag_start_content_, a) + Axis(delta, a);
        const float clamped = std::clamp(raw, Axis(b.lo, a), Axis(b.hi, a));
        Axis(pos, a) = clamped + RubberDelta(raw - clamped, Axis(b.view_size, a));
    }
    MoveContent(*c, pos);
}

void ScrollView::OnEndDrag(PointerEvent& e) {
    if (!dragging_ || e.pointer_id != drag_pointer_) return;
    // The velocity measured during the drag carries on in Update (when inertia is on).
    dragging_ = false;
}

void ScrollView::OnDisable() {
    dragging_ = false;
    velocity_ = {0, 0};
    has_prev_ = false;
}

void ScrollView::Update(float dt_sec) {
    if (dt_sec <= 0) return;
    Node* c = Content();
    if (!c) return;
    if (dragging_) {
        // The glide after release starts from how fast the finger was moving lately.
        if (has_prev_) {
            const Vec2 frame_velocity = (c->position - prev_position_) * (1 / dt_sec);
            const float k = std::min(1.0f, dt_sec * kVelocitySmoothing);
            velocity_ = velocity_ + (frame_velocity - velocity_) * k;
        }
        prev_position_ = c->position;
        has_prev_ = true;
        return;
    }
    // A finger resting on a gliding list stops it, as on any phone.
    const Input& input = Input::Get();
    if (input.PointerHeld() && node()->ContainsWorldPoint(input.PointerPosition())) StopMovement();

    const Bounds b = ComputeBounds(*c);
    Vec2 pos = c->position;
    for (int a = 0; a < 2; ++a) {
        float& v = Axis(velocity_, a);
        if (!(a == 0 ? horizontal : vertical)) {
            v = 0;
            continue;
        }
        float& p = Axis(pos, a);
        const float target = std::clamp(p, Axis(b.lo, a), Axis(b.hi, a));
        if (target != p) {
            p = SmoothDamp(p, target, &v, elasticity_sec, dt_sec);
            if (std::fabs(target - p) < kSnapDistance && std::fabs(v) < kStopSpeed * 5) {
                p = target;
                v = 0;
            }
        } else if (inertia && v != 0) {
            v *= std::pow(std::clamp(deceleration_rate, 0.0f, 1.0f), dt_sec);
            if (std::fabs(v) < kStopSpeed) v = 0;
            p += v * dt_sec;
        } else {
            v = 0;
        }
    }
    MoveContent(*c, pos);
    prev_position_ = c->position;
    has_prev_ = true;
}

namespace {

void LoadScrollView(Node& n, TemplateFields& f) {
    auto* s = n.AddComponent<ScrollView>();
    s->vertical = f.Bool("vertical", true);
    s->horizontal = f.Bool("horizontal", false);
    s->inertia = f.Bool("inertia", true);
    s->deceleration_rate = f.Float("deceleration", s->deceleration_rate);
    if (s->deceleration_rate < 0 || s->deceleration_rate >= 1) {
        f.Error("\"deceleration\" must be at least 0 and below 1");
        s->deceleration_rate = 0.135f;
    }
    s->elasticity_sec = f.Float("elasticity", s->elasticity_sec);
    if (s->elasticity_sec < 0) {
        f.Error("\"elasticity\" must not be negative");
        s->elasticity_sec = 0.1f;
    }
    s->content_path = f.String("content", s->content_path);
    s->clip = f.Bool("clip", true);
    s->raycast_target = f.Bool("raycast", true);
}

}  // namespace

void RegisterScrollViewComponents() {
    Templates::RegisterComponent("ScrollView", LoadScrollView);
}

}  // namespace wobble
