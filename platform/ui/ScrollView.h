#pragma once
// A scrolling viewport: the node is the window, a named child (the content) moves under the finger,
// keeps gliding after release, springs back when pulled past its ends, and is clipped to the window.
#include <string>

#include "platform/Event.h"
#include "platform/render/RenderContext.h"
#include "platform/scene/Input.h"
#include "platform/scene/Node.h"

namespace wobble {

class ScrollView : public Component, public PointerHandler, public RaycastTarget, public Clipper {
public:
    // The axes the content moves along; the other axis stays where it is.
    bool vertical = true;
    bool horizontal = false;
    // Keep moving after release, slowing down by `deceleration_rate` (the share of speed left after a
    // second).
    bool inertia = true;
    float deceleration_rate = 0.135f;
    // How long the spring back from past an end takes, roughly.
    float elasticity_sec = 0.1f;
    // Path of the moved child below this node.
    std::string content_path = "content";
    // Clip children to the viewport for drawing and hits.
    bool clip = true;
    // The whole viewport takes hits, so a drag between items still scrolls.
    bool raycast_target = true;

    // Raised with NormalizedPosition() whenever the content moves, however it was moved.
    Event<Vec2> onValueChanged;

    // 0..1 on each axis: x 0 shows the left end, 1 the right end; y 1 shows the top, 0 the bottom.
    // An axis whose content fits in the viewport reads as its start (x 0, y 1).
    Vec2 NormalizedPosition() const;
    // Moves the content at once to a position in NormalizedPosition's terms (clamped to 0..1) and
    // stops any glide.
    void SetNormalizedPosition(Vec2 normalized);
    // Stops the glide; a spring back from past an end still runs.
    void StopMovement() { velocity_ = {0, 0}; }
    // Content speed in canvas units per second (in the content parent's space).
    Vec2 Velocity() const { return velocity_; }
    // True between the start and the end of a finger's drag.
    bool IsDragging() const { return dragging_; }
    // The moved child, or nullptr (logged once) when there is none.
    Node* Content() const;

    bool BlocksPointer() const override { return raycast_target; }
    bool ClipsChildren() const override { return clip; }
    bool HandlesDrag() const override { return vertical || horizontal; }
    void OnPointerDown(PointerEvent&) override;
    void OnBeginDrag(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnEndDrag(PointerEvent& e) override;
    void OnDisable() override;
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return true; }

private:
    struct Bounds {
        Vec2 lo, hi;     // allowed content positions per axis
        Vec2 view_size;  // the viewport's size in the content parent's space
    };
    Bounds ComputeBounds(const Node& content) const;
    Vec2 PointerInContentParent(const Node& content, Vec2 world) const;
    void MoveContent(Node& content, Vec2 position);

    bool dragging_ = false;
    int drag_pointer_ = 0;
    Vec2 drag_start_pointer_;
    Vec2 drag_start_content_;
    Vec2 velocity_;
    Vec2 prev_position_;
    bool has_prev_ = false;
    mutable bool warned_missing_ = false;
};

// Makes "ScrollView" usable in templates (fields: vertical, horizontal, inertia, deceleration,
// elasticity, content, clip, raycast).
void RegisterScrollViewComponents();

}  // namespace wobble
