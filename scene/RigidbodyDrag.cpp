/*
 * Turns the pointer's held state into a joint on a physics body. Update compares this frame's
 * state with the last one and calls Grab, Drag or Release. Grab asks the virtual Settings for the
 * joint, so the spring variant changes nothing else. The joint pointer is the only record of a
 * held body, and the line is shown and hidden along with it.
 */
#include "scene/RigidbodyDrag.h"

#include <cmath>

#include "platform/physics/RigidBody.h"
#include "platform/scene/Input.h"
#include "platform/ui/Image.h"

namespace wobble {

DragJointSettings RigidbodyDrag::Settings() const {
    DragJointSettings s;
    s.kind = DragJointSettings::Kind::MaxDistance;
    s.max_distance_m = joint_max_distance_m;
    s.collide_connected = true;
    return s;
}

DragJointSettings RigidbodyDragSpring::Settings() const {
    DragJointSettings s;
    s.kind = DragJointSettings::Kind::Spring;
    s.distance_m = joint_max_distance_m;
    s.frequency_hz = spring_frequency_hz;
    s.damping_ratio = spring_damping_ratio;
    s.collide_connected = true;
    return s;
}

void RigidbodyDrag::Awake() {
    Node* line = node()->CreateChild("drag_line");
    auto* img = line->AddComponent<Image>();
    img->use_shape = true;
    img->shape.fill = Color{1, 1, 1, 1};
    img->color = Color{1, 1, 1, 1};
    img->raycast_target = false;
    line->SetActive(false);
    line_ = line->Handle();
}

bool RigidbodyDrag::Grab(Vec2 world_point) {
    // Drops any earlier joint first, so a grab that fails leaves nothing held and the line hidden.
    Release();
    RigidBody* body = PhysicsWorld::Get().BodyAt(world_point, true);
    if (!body) return false;
    joint_ = PhysicsWorld::Get().CreateDragJoint(*body, world_point, Settings());
    if (!joint_) return false;
    if (Node* line = line_.Get()) {
        line->SetAsLastSibling();
        line->SetActive(true);
    }
    DrawLine(world_point, world_point);
    return true;
}

void RigidbodyDrag::Drag(Vec2 world_point) {
    if (!joint_) return;
    if (!joint_->Alive()) {  // the body went away under the finger
        Release();
        return;
    }
    joint_->SetTarget(world_point);
    DrawLine(joint_->AnchorWorld(), world_point);
}

void RigidbodyDrag::Release() {
    joint_.reset();
    if (Node* line = line_.Get()) line->SetActive(false);
}

RigidBody* RigidbodyDrag::Held() const {
    return joint_ ? joint_->Body() : nullptr;
}

void RigidbodyDrag::DrawLine(Vec2 from_world, Vec2 to_world) {
    Node* line = line_.Get();
    if (!line) return;
    const Vec2 a = node()->WorldToLocal(from_world);
    const Vec2 b = node()->WorldToLocal(to_world);
    const Vec2 d = b - a;
    line->pivot = {0.5f, 0.5f};
    // The pivot is central, so the line sits at the midpoint: from (0,0) to (30,40) gives position
    // (15,20), length 50 and about 53 degrees.
    line->position = (a + b) * 0.5f;
    line->size = {std::hypot(d.x, d.y), line_width};
    line->rotation = std::atan2(d.y, d.x) * 180.0f / 3.14159265358979f;
}

void RigidbodyDrag::OnDisable() {
    Release();
    // Forgetting the press makes a pointer still held after re-enabling count as a new press.
    was_held_ = false;
}

void RigidbodyDrag::Update(float) {
    const Input& input = Input::Get();
    const bool held = input.PointerHeld();
    const Vec2 p = input.PointerPosition();
    if (held && !was_held_) {
        Grab(p);
    } else if (held) {
        Drag(p);
    } else if (was_held_) {
        Release();
    }
    was_held_ = held;
}

}  // namespace wobble
