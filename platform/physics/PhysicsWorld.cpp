/*
 * Steps a Box2D world in fixed time steps and keeps it in line with the game's nodes, converting
 * between game units and metres at the border. The frame loop calls Advance, which cuts frame time
 * into whole steps. Each Step pushes node poses in, simulates, pulls the results back and then
 * reports collisions. Box2D's user data points back to the owning RigidBody or DragJoint, so both
 * sides must drop their pointers when a body, a joint or the whole world goes.
 */
#include "platform/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/physics/RigidBody.h"

namespace wobble {

namespace {

constexpr float kToMetres = 1.0f / PhysicsWorld::kUnitsPerMetre;

b2Vec2 ToB2(Vec2 units) {
    return {units.x * kToMetres, units.y * kToMetres};
}
Vec2 FromB2(const b2Vec2& m) {
    return {m.x * PhysicsWorld::kUnitsPerMetre, m.y * PhysicsWorld::kUnitsPerMetre};
}

// Null for bodies made without user data, such as a drag joint's target body; callers use that to
// skip them.
RigidBody* Owner(const b2Body* b) {
    return reinterpret_cast<RigidBody*>(const_cast<b2Body*>(b)->GetUserData().pointer);
}

}  // namespace

struct PhysicsWorld::Impl : public b2ContactListener, public b2DestructionListener {
    std::unique_ptr<b2World> world;
    std::set<DragJoint*> joints;
    // Contacts begun during a step, told to their bodies once the step is over (Box2D is locked inside).
    std::vector<std::pair<NodeHandle, NodeHandle>> contacts;

    Impl() { MakeWorld({0, -9.81f}); }

    // Also used by Reset. The listeners belong to the world object, so each new world needs them
    // set again.
    void MakeWorld(b2Vec2 gravity) {
        world = std::make_unique<b2World>(gravity);
        world->SetContactListener(this);
        world->SetDestructionListener(this);
    }

    void BeginContact(b2Contact* contact) override {
        RigidBody* a = Owner(contact->GetFixtureA()->GetBody());
        RigidBody* b = Owner(contact->GetFixtureB()->GetBody());
        if (!a || !b) return;
        // Handles are kept instead of pointers, because a node may be gone before its turn comes.
        // There is one entry per pair of fixtures, so two bodies touching with several fixtures
        // can be reported more than once.
        contacts.emplace_back(a->node()->Handle(), b->node()->Handle());
    }

    // Box2D calls this while destroying a body that still has a joint, and frees the joint itself
    // afterwards. Forget clears joint_ so that Remove doesn't destroy it a second time.
    void SayGoodbye(b2Joint* joint) override {
        // The held body is being destroyed; the target body stays until the joint object goes.
        if (auto* j = reinterpret_cast<DragJoint*>(joint->GetUserData().pointer)) Forget(*j, true);
    }
    void SayGoodbye(b2Fixture*) override {}
};

// ---- DragJoint

DragJoint::~DragJoint() {
    Remove();
}

// Can be called repeatedly: the pointers are null after the first time, so the destructor may
// follow an explicit Remove. After a Reset it likewise touches nothing in the new world.
void DragJoint::Remove() {
    auto& impl = PhysicsWorld::Get().impl();
    // Must come before body_ is cleared, so AnchorWorld keeps answering with the last position.
    last_anchor_world_ = AnchorWorld();
    // The joint goes before the target body, because destroying a body also destroys the joints
    // attached to it.
    if (joint_) impl.world->DestroyJoint(joint_);
    if (target_body_) impl.world->DestroyBody(target_body_);
    joint_ = nullptr;
    target_body_ = nullptr;
    body_ = nullptr;
    impl.joints.erase(this);
}

void DragJoint::SetTarget(Vec2 world_point) {
    target_ = world_point;
    if (!joint_) return;
    target_body_->SetTransform(ToB2(world_point), 0);
    // Moving the target doesn't wake the held body, and a sleeping body would not follow.
    body_->SetAwake(true);
}

// Follows the held body as it moves and turns. Once the body is gone, it returns the last point
// worked out.
Vec2 DragJoint::AnchorWorld() const {
    if (body_) last_anchor_world_ = FromB2(body_->GetWorldPoint(ToB2(anchor_local_)));
    return last_anchor_world_;
}

RigidBody* DragJoint::Body() const {
    return body_ ? Owner(body_) : nullptr;
}

// ---- PhysicsWorld

PhysicsWorld& PhysicsWorld::Get() {
    // Never destroyed: nodes freed during static teardown still remove their bodies here.
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

// The reference holds only until Reset, which replaces the world.
b2World& PhysicsWorld::B2World() {
    return *impl_->world;
}

// Already in metres per second squared, so it skips the unit conversion used for positions.
void PhysicsWorld::SetGravity(Vec2 gravity_m_per_s2) {
    impl_->world->SetGravity({gravity_m_per_s2.x, gravity_m_per_s2.y});
}

Vec2 PhysicsWorld::Gravity() const {
    const b2Vec2 g = impl_->world->GetGravity();
    return {g.x, g.y};
}

void PhysicsWorld::EnsureAttached() {
    FrameLoop& want = Services::Loop();
    // Nothing to do while still connected to the current loop. Otherwise the old connection is cut
    // first, so the world isn't advanced by two loops.
    if (&want == loop_ && loop_conn_.Connected()) return;
    loop_conn_.Disconnect();
    loop_ = &want;
    carried_sec_ = 0;
    loop_conn_ = want.AddUpdate([this](float dt_sec) { Advance(dt_sec); });
}

int PhysicsWorld::Advance(double dt_sec) {
    // Written as !(dt_sec > 0) so that NaN is rejected along with zero and negative times.
    if (!(dt_sec > 0) || !std::isfinite(dt_sec)) return 0;
    carried_sec_ += dt_sec;
    int steps = 0;
    // A hair of slack so 1/60 s frames land on whole steps despite rounding.
    while (carried_sec_ + 1e-9 >= kStepSec && steps < kMaxStepsPerFrame) {
        // With time for 2.5 steps, and a cap that allows it, two steps run and half a step is
        // carried over. The slack can leave this a hair below zero, which the check after the loop
        // sets back to 0.
        carried_sec_ -= kStepSec;
        Step();
        ++steps;
    }
    // Whatever the cap left over is dropped rather than owed to the next frames.
    if (carried_sec_ >= kStepSec || carried_sec_ < 0) carried_sec_ = 0;
    return steps;
}

void PhysicsWorld::Step() {
    b2World& w = *impl_->world;
    for (b2Body* b = w.GetBodyList(); b; b = b->GetNext())
        if (RigidBody* rb = Owner(b)) rb->PushNodePose();
    w.Step(static_cast<float>(kStepSec), kVelocityIterations, kPositionIterations);
    ++steps_;
    for (b2Body* b = w.GetBodyList(); b; b = b->GetNext()) {
        RigidBody* rb = Owner(b);
        // Only awake, enabled dynamic bodies are read back. Other bodies take their pose from the
        // node, in the loop before the step.
        if (rb && b->GetType() == b2_dynamicBody && b->IsEnabled() && b->IsAwake()) rb->PullBodyPose();
    }
    if (impl_->contacts.empty()) return;
    std::vector<std::pair<NodeHandle, NodeHandle>> contacts;
    // The list is taken over before any handler runs, since a handler that calls Reset or Step
    // would change the member during the loop.
    contacts.swap(impl_->contacts);
    // Handlers may destroy nodes or bodies: resolve each side again before telling it.
    for (const auto& [ha, hb] : contacts) {
        Node* na = ha.Get();
        Node* nb = hb.Get();
        RigidBody* a = na ? na->GetComponent<RigidBody>() : nullptr;
        RigidBody* b = nb ? nb->GetComponent<RigidBody>() : nullptr;
        // The other body may be null here, if it went away before this contact was reported.
        if (a) a->onCollision.Invoke(b);
        // The first handler may have destroyed or replaced b, so its node and component are looked
        // up again before b is used.
        if (b && (nb = hb.Get()) && nb->GetComponent<RigidBody>() == b) {
            na = ha.Get();
            b->onCollision.Invoke(na ? na->GetComponent<RigidBody>() : nullptr);
        }
    }
}

RigidBody* PhysicsWorld::BodyAt(Vec2 world_point, bool dynamic_only) {
    struct Query : b2QueryCallback {
        b2Vec2 p;
        bool dynamic_only = false;
        b2Body* best = nullptr;
        bool ReportFixture(b2Fixture* f) override {
            b2Body* b = f->GetBody();
            // The box query yields only candidates; TestPoint decides whether the point is really
            // inside the shape.
            if (!Owner(b) || !f->TestPoint(p)) return true;
            const bool dynamic = b->GetType() == b2_dynamicBody;
            if (dynamic_only && !dynamic) return true;
            // A dynamic body wins over a static or kinematic one, whichever is found first: a
            // crate in front of a floor gives the crate. Between two of the same kind, the first
            // one reported stays.
            if (!best || (dynamic && best->GetType() != b2_dynamicBody)) best = b;
            return true;
        }
    } q;
    q.p = ToB2(world_point);
    q.dynamic_only = dynamic_only;
    // In metres, so the search box is 2 mm wide around the point.
    const float e = 0.001f;
    b2AABB box;
    box.lowerBound = {q.p.x - e, q.p.y - e};
    box.upperBound = {q.p.x + e, q.p.y + e};
    impl_->world->QueryAABB(&q, box);
    return q.best ? Owner(q.best) : nullptr;
}

// Ties the body to an invisible target body at the grabbed point. The caller owns the result, and
// letting go of it removes both joint and target. Returns null when the body has no physics body.
std::unique_ptr<DragJoint> PhysicsWorld::CreateDragJoint(RigidBody& body, Vec2 world_point,
                                                         const DragJointSettings& settings) {
    b2Body* b = body.body();
    if (!b) {
        Log::Warn("physics", "drag joint on " + body.node()->Path() + " which has no physics body");
        return nullptr;
    }
    b2World& w = *impl_->world;
    std::unique_ptr<DragJoint> j(new DragJoint());
    b2BodyDef target_def;
    // Forces don't move a kinematic body, so the joint pulls the held body to the target and not
    // the other way round.
    target_def.type = b2_kinematicBody;
    target_def.position = ToB2(world_point);
    j->target_body_ = w.CreateBody(&target_def);
    j->body_ = b;
    j->target_ = world_point;
    // Kept in game units for AnchorWorld, while the joint definition below takes the same point in
    // metres.
    j->anchor_local_ = FromB2(b->GetLocalPoint(ToB2(world_point)));
    j->last_anchor_world_ = world_point;

    b2DistanceJointDef def;
    def.bodyA = j->target_body_;
    def.bodyB = b;
    def.localAnchorA.SetZero();
    def.localAnchorB = b->GetLocalPoint(ToB2(world_point));
    def.collideConnected = settings.collide_connected;
    def.minLength = 0;
    if (settings.kind == DragJointSettings::Kind::Spring) {
        def.length = std::max(0.0f, settings.distance_m);
        def.maxLength = FLT_MAX;
        // Needs bodyA and bodyB set already, as it works the stiffness out from their masses. The
        // kinematic target has no mass, so only the held body's counts.
        b2LinearStiffness(def.stiffness, def.damping, settings.frequency_hz, settings.damping_ratio,
                          def.bodyA, def.bodyB);
    } else {
        // No stiffness and a free range below the maximum: only the upper limit acts, like a rope.
        def.length = std::max(0.0f, settings.max_distance_m);
        // With max_distance_m at 0.5, the body moves freely up to half a metre from the target and
        // is held back beyond that.
        def.maxLength = def.length;
        def.stiffness = 0;
        def.damping = 0;
    }
    // Lets SayGoodbye find this DragJoint from the Box2D joint.
    def.userData.pointer = reinterpret_cast<uintptr_t>(j.get());
    j->joint_ = w.CreateJoint(&def);
    b->SetAwake(true);
    impl_->joints.insert(j.get());
    return j;
}

// Drops the pointers without destroying anything in Box2D. A kept target body is destroyed later
// by Remove; Reset doesn't keep it, as the old world takes it along. The set of joints is left
// alone, so Reset can call this while looping over it.
void PhysicsWorld::Forget(DragJoint& j, bool keep_target_body) {
    j.AnchorWorld();  // remembers where it was
    j.joint_ = nullptr;
    j.body_ = nullptr;
    if (!keep_target_body) j.target_body_ = nullptr;
}

int PhysicsWorld::BodyCount() const {
    int n = 0;
    // Drag targets have no owner and aren't counted: one held crate counts as 1, though the world
    // has two bodies.
    for (const b2Body* b = impl_->world->GetBodyList(); b; b = b->GetNext()) n += Owner(b) ? 1 : 0;
    return n;
}

// Joints and rigid bodies let go of their Box2D pointers while the old world still exists, since
// replacing it frees what they point to. Gravity returns to its default, and the loop stays
// disconnected until EnsureAttached is called again.
void PhysicsWorld::Reset() {
    for (DragJoint* j : impl_->joints) Forget(*j, false);
    impl_->joints.clear();
    for (b2Body* b = impl_->world->GetBodyList(); b; b = b->GetNext())
        if (RigidBody* rb = Owner(b)) rb->ForgetBody();
    impl_->contacts.clear();
    // A fresh world drops everything at once without goodbyes, which nobody needs any more.
    impl_->world->SetDestructionListener(nullptr);
    impl_->MakeWorld({0, -9.81f});
    carried_sec_ = 0;
    steps_ = 0;
    loop_conn_.Disconnect();
    loop_ = nullptr;
}

}  // namespace wobble
