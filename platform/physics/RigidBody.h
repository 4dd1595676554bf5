#pragma once
// A physics body on a node: the node's rectangle (or a circle in it) as its shape, the node's world pose
// as its start, and after every physics step the node follows the body. Units: see PhysicsWorld.h.
#include "platform/Event.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"

class b2Body;

namespace wobble {

enum class BodyType { Static, Kinematic, Dynamic };
enum class BodyShape { Box, Circle };

class RigidBody : public Component {
public:
    // Static bodies never move, kinematic ones move only where their node is put, dynamic ones are
    // simulated and move their node.
    BodyType type = BodyType::Dynamic;
    BodyShape shape = BodyShape::Box;
    // The box's size in the node's units; zero takes the node's size. Centred on the node's rectangle.
    Vec2 box_size{0, 0};
    // The circle's radius in the node's units; zero takes half the smaller side of the node.
    float radius = 0;
    float density_kg_per_m2 = 1;
    float friction = 0.4f;
    float restitution = 0;
    float gravity_scale = 1;
    float linear_damping = 0;
    float angular_damping = 0;
    bool fixed_rotation = false;

    // Raised after a step in which this body started touching another; the other may be nullptr when
    // its node went away meanwhile.
    Event<RigidBody*> onCollision;

    // Whether the physics body exists (it is made when the node first becomes active).
    bool HasBody() const { return body_ != nullptr; }
    // Makes the body now if the node is active and it has none; the settings above are read then, so
    // changing them later needs RebuildBody.
    void EnsureBody();
    // Drops the body and makes it again from the current settings and node pose (velocity is lost).
    void RebuildBody();

    // At the centre of mass. No-ops without a body.
    void ApplyLinearImpulse(Vec2 impulse_ns);
    void ApplyAngularImpulse(float impulse_nms);
    // For the next step only.
    void ApplyForce(Vec2 force_n);
    void ApplyTorque(float torque_nm);

    // Canvas units per second; zero without a body.
    Vec2 Velocity() const;
    void SetVelocity(Vec2 units_per_sec);
    // Degrees per second, counter-clockwise.
    float AngularVelocity() const;
    void SetAngularVelocity(float deg_per_sec);
    float Mass() const;
    // Rotational inertia about the centre of mass, kg·m².
    float Inertia() const;
    // The body's origin (the node's pivot) in canvas world units.
    Vec2 WorldPosition() const;
    // Canvas world point to the body's own frame (canvas units from its origin, unrotated), and back.
    Vec2 WorldToBody(Vec2 world_point) const;
    Vec2 BodyToWorld(Vec2 body_point) const;
    // Whether the point lies in the body's shape.
    bool Contains(Vec2 world_point) const;

    // Makes the body on the first show; later shows wake it where the node now is.
    void OnEnable() override;
    // A hidden node's body leaves the simulation until shown again.
    void OnDisable() override;
    // Removes the body (and with it any joint holding it).
    void OnDestroy() override;

    // ---- for PhysicsWorld
    // The Box2D body, or nullptr.
    b2Body* body() const { return body_; }
    // The world dropped the body itself (a reset).
    void ForgetBody() { body_ = nullptr; }
    // Pushes a node moved by code (or by its parents) into the body before a step.
    void PushNodePose();
    // Writes a simulated body's pose to the node after a step.
    void PullBodyPose();

private:
    void CreateBody();
    void DestroyBody();
    // The node's pivot and rotation in world terms.
    void NodeWorldPose(Vec2* position, float* angle_deg) const;

    b2Body* body_ = nullptr;
    // The pose last exchanged with the node, to tell our own writes from moves made by others.
    Vec2 synced_position_;
    float synced_angle_deg_ = 0;
};

// Makes "RigidBody" usable in templates: {"type": "RigidBody", "body": "dynamic|static|kinematic",
// "shape": "box|circle", "size": [w, h], "radius": r, "density": 1, "friction": 0.4, "restitution": 0,
// "gravity_scale": 1, "linear_damping": 0, "angular_damping": 0, "fixed_rotation": false}.
void RegisterPhysicsComponents();

}  // namespace wobble
