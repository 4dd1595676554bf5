#pragma once
// Dragging physics bodies with a finger: a press grabs the dynamic body under the pointer at that point,
// a joint pulls it after the finger while held, and a thin white line runs from the grabbed point to the
// finger. RigidbodyDrag holds it on a rope; RigidbodyDragSpring on a spring.
#include <memory>

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Node.h"

namespace wobble {

class RigidBody;

class RigidbodyDrag : public Component {
public:
    // Longest the rope (or, for the spring, its rest length) between grabbed point and finger.
    float joint_max_distance_m = 1;
    // Width of the line in canvas units (0.02 m).
    float line_width = 0.02f * PhysicsWorld::kUnitsPerMetre;

    // Grabs the dynamic body under the point; false (nothing grabbed) when there is none.
    bool Grab(Vec2 world_point);
    // Moves the finger end of the joint and the line.
    void Drag(Vec2 world_point);
    // Lets go and hides the line.
    void Release();
    // The body held now, or nullptr.
    RigidBody* Held() const;
    // The line's node (child "drag_line"), hidden while nothing is held.
    Node* Line() const { return line_.Get(); }

    // Makes the hidden line.
    void Awake() override;
    // Lets go of a held body.
    void OnDisable() override;
    // Follows the primary pointer: press grabs, hold drags, lift releases.
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return true; }

protected:
    // The joint a grab makes: a rope of joint_max_distance_m.
    virtual DragJointSettings Settings() const;

private:
    void DrawLine(Vec2 from_world, Vec2 to_world);

    std::unique_ptr<DragJoint> joint_;
    NodeHandle line_;
    bool was_held_ = false;
};

class RigidbodyDragSpring : public RigidbodyDrag {
public:
    // How stiff the spring is: its oscillation rate and how fast that dies down (1 = no overshoot).
    float spring_frequency_hz = 1;
    float spring_damping_ratio = 0.7f;

protected:
    // A spring of rest length joint_max_distance_m.
    DragJointSettings Settings() const override;
};

}  // namespace wobble
