#pragma once
// The one 2D physics world (Box2D underneath), stepped from the frame loop at a fixed rate.
//
// Units: positions, sizes and points are canvas units, like node transforms; 100 canvas units are one
// metre (kUnitsPerMetre). Everything else is SI, as Box2D sees it: mass in kg, density in kg/m², forces
// in N, impulses in N·s, torques in N·m, angular impulses in N·m·s, joint lengths in metres and gravity
// in m/s². Angles at the node side stay degrees counter-clockwise.
//
// Game code talks to physics only through this header and RigidBody.h; neither pulls in Box2D.
#include <cstdint>
#include <memory>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/scene/Math2D.h"

class b2Body;
class b2Joint;
class b2World;

namespace wobble {

class RigidBody;
class PhysicsWorld;

// How a drag joint holds a body to its target point.
struct DragJointSettings {
    enum class Kind {
        // A rope: the anchor may hang anywhere up to max_distance_m from the target, never further.
        MaxDistance,
        // A spring of rest length distance_m that oscillates at frequency_hz with damping_ratio.
        Spring,
    };
    Kind kind = Kind::MaxDistance;
    float max_distance_m = 1;
    float distance_m = 1;
    float frequency_hz = 1;
    float damping_ratio = 0.7f;
    // Whether the held body still collides with what the joint connects it to.
    bool collide_connected = true;
};

// A joint from a point on a body to a movable target point (a finger). Removing it, letting it go out of
// scope, destroying the body or resetting the world all end it; every call on an ended joint is a no-op.
class DragJoint {
public:
    ~DragJoint();
    DragJoint(const DragJoint&) = delete;
    DragJoint& operator=(const DragJoint&) = delete;

    // Whether the joint still holds its body.
    bool Alive() const { return joint_ != nullptr; }
    // Moves the target point (canvas world units); the body follows on the next steps.
    void SetTarget(Vec2 world_point);
    // The target point last set, canvas world units.
    Vec2 Target() const { return target_; }
    // Where the anchor on the body is now (canvas world units); the last known place once ended.
    Vec2 AnchorWorld() const;
    // The anchor in the body's own frame, canvas units from the body's origin.
    Vec2 AnchorLocal() const { return anchor_local_; }
    // The body held, or nullptr once ended.
    RigidBody* Body() const;
    // Ends the joint now.
    void Remove();

private:
    friend class PhysicsWorld;
    DragJoint() = default;

    b2Joint* joint_ = nullptr;
    b2Body* target_body_ = nullptr;
    b2Body* body_ = nullptr;
    Vec2 target_;
    Vec2 anchor_local_;
    mutable Vec2 last_anchor_world_;
};

class PhysicsWorld {
public:
    static constexpr float kUnitsPerMetre = 100;
    // The fixed step; a frame runs as many whole steps as its time covers, carrying the rest over.
    static constexpr double kStepSec = 1.0 / 60;
    // A long frame (a hitch, the return from the background) runs at most this many steps and drops the
    // rest, so the simulation never spirals.
    static constexpr int kMaxStepsPerFrame = 5;
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    // The one world, created on first use and never destroyed (bodies may outlive static teardown).
    static PhysicsWorld& Get();

    // Default (0, -9.81): down the canvas.
    void SetGravity(Vec2 gravity_m_per_s2);
    // The current gravity in m/s².
    Vec2 Gravity() const;

    // Adds frame time and runs the whole steps it covers (at most kMaxStepsPerFrame). The frame loop
    // calls this once a frame; tests may call it directly. Returns the steps run.
    int Advance(double dt_sec);
    // Runs exactly one fixed step: bodies take their nodes' moves, the world steps, nodes take the
    // bodies' poses, then collisions are reported.
    void Step();
    // Steps run since creation or the last Reset.
    std::int64_t StepCount() const { return steps_; }

    // The body whose shape contains the point (canvas world units), or nullptr. Dynamic bodies win over
    // others; with dynamic_only, only dynamic bodies count. Disabled bodies never count.
    RigidBody* BodyAt(Vec2 world_point, bool dynamic_only = false);

    // Joins a point of the body (canvas world units) to a target that starts at the same point. nullptr
    // (logged) when the body has no physics body yet.
    std::unique_ptr<DragJoint> CreateDragJoint(RigidBody& body, Vec2 world_point,
                                               const DragJointSettings& settings);

    // Bodies in the world (enabled or not), joint targets excluded.
    int BodyCount() const;

    // Drops every body and joint (their components and handles see them gone), clears the carried time
    // and detaches from the frame loop. Tests, restarts.
    void Reset();

    // Attaches to Services::Loop() if it is not attached to it already; body creation calls this.
    void EnsureAttached();

    // ---- for RigidBody and DragJoint only
    struct Impl;
    // The listeners and joint registry behind the world.
    Impl& impl() { return *impl_; }
    // The Box2D world itself.
    b2World& B2World();

private:
    PhysicsWorld();
    ~PhysicsWorld();
    // The joint's Box2D side is gone (its body was destroyed or the world reset).
    static void Forget(DragJoint& joint, bool keep_target_body);

    std::unique_ptr<Impl> impl_;
    double carried_sec_ = 0;
    std::int64_t steps_ = 0;
    FrameLoop* loop_ = nullptr;
    ScopedConnection loop_conn_;
};

}  // namespace wobble
