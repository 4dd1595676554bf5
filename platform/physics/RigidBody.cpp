/*
 * Ties a scene node to a Box2D body by building the body from the node's world pose and the
 * component's settings, then trading poses around each step. PushNodePose carries outside moves
 * into the body before a step and PullBodyPose carries the result back after it. Both record the
 * pose they exchanged, which is how the next push tells a real move from an echo. Lengths and
 * angles change between canvas units and degrees and Box2D's metres and radians at this boundary,
 * while forces, impulses and masses pass unscaled. Hiding a node only disables its body;
 * destroying or rebuilding removes it.
 */
#include "platform/physics/RigidBody.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/scene/Template.h"

namespace wobble {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kToMetres = 1.0f / PhysicsWorld::kUnitsPerMetre;
// Smallest shape side in canvas units: Box2D cannot give a mass to a shape without area.
constexpr float kMinSideUnits = 1;
// Moves smaller than this are our own writes read back through the node's matrices.
constexpr float kSyncEpsilonUnits = 0.01f;
constexpr float kSyncEpsilonDeg = 0.01f;

b2Vec2 ToB2(Vec2 units) {
    return {units.x * kToMetres, units.y * kToMetres};
}
Vec2 FromB2(const b2Vec2& m) {
    return {m.x * PhysicsWorld::kUnitsPerMetre, m.y * PhysicsWorld::kUnitsPerMetre};
}

// Direction of the transformed x axis, in -180..180, so uniform positive scale does not affect it.
// With a = 0 and c = 1 it gives 90.
float AngleDeg(const Affine& m) {
    return std::atan2(m.c, m.a) * 180.0f / kPi;
}

b2BodyType ToB2(BodyType t) {
    switch (t) {
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

// The difference of two angles folded into -180..180.
float AngleGap(float a_deg, float b_deg) {
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 179
    // against -179 gives 358, then -2.
    float d = std::fmod(a_deg - b_deg, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

}  // namespace

void RigidBody::NodeWorldPose(Vec2* position, float* angle_deg) const {
    const Affine m = node()->WorldMatrix();
    *position = {m.tx, m.ty};
    *angle_deg = AngleDeg(m);
}

void RigidBody::EnsureBody() {
    if (!body_ && IsActiveAndEnabled()) CreateBody();
}

// On an inactive node this leaves no body at all; OnEnable then makes one from the settings of
// that moment.
void RigidBody::RebuildBody() {
    DestroyBody();
    EnsureBody();
}

void RigidBody::CreateBody() {
    PhysicsWorld& physics = PhysicsWorld::Get();
    physics.EnsureAttached();
    Node& n = *node();
    const Affine m = n.WorldMatrix();
    const Vec2 world_scale = m.Scale();
    // Recorded as already exchanged, so the first PushNodePose does not take the starting pose for
    // a move.
    NodeWorldPose(&synced_position_, &synced_angle_deg_);

    b2BodyDef def;
    def.type = ToB2(type);
    def.position = ToB2(synced_position_);
    def.angle = synced_angle_deg_ * kPi / 180.0f;
    def.gravityScale = gravity_scale;
    def.linearDamping = linear_damping;
    def.angularDamping = angular_damping;
    def.fixedRotation = fixed_rotation;
    // The way back from a b2Body to its component.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    body_ = physics.B2World().CreateBody(&def);

    // The shape sits on the middle of the node's rectangle, measured from the pivot (the body's origin).
    const Vec2 centre{(0.5f - n.pivot.x) * n.size.x * world_scale.x,
                      (0.5f - n.pivot.y) * n.size.y * world_scale.y};
    b2FixtureDef fixture;
    fixture.density = density_kg_per_m2;
    fixture.friction = friction;
    fixture.restitution = restitution;
    // Both shapes are declared outside the branches because the fixture definition points at one
    // of them until CreateFixture, which copies it.
    b2PolygonShape box;
    b2CircleShape circle;
    if (shape == BodyShape::Circle) {
        float r = radius > 0 ? radius : std::min(n.size.x, n.size.y) / 2;
        // A circle cannot stretch, so the smaller scale applies: an 80 by 60 node with no radius
        // set gives 30, and a scale of (2, 1) leaves it at 30 units, or 0.3 m.
        r *= std::min(world_scale.x, world_scale.y);
        if (r < kMinSideUnits / 2) {
            Log::Warn("physics", n.Path() + ": circle without a size; using a radius of 0.5 units");
            r = kMinSideUnits / 2;
        }
        circle.m_radius = r * kToMetres;
        circle.m_p = ToB2(centre);
        fixture.shape = &circle;
    } else {
        // Both sides must be positive for box_size to count; with one of them zero the node's size
        // is used for both.
        Vec2 size = (box_size.x > 0 && box_size.y > 0) ? box_size : n.size;
        size = {size.x * world_scale.x, size.y * world_scale.y};
        if (size.x < kMinSideUnits || size.y < kMinSideUnits) {
            Log::Warn("physics", n.Path() + ": box without a size; using at least 1 unit a side");
            size = {std::max(size.x, kMinSideUnits), std::max(size.y, kMinSideUnits)};
        }
        // SetAsBox takes half extents, so 200 by 100 units becomes 1 by 0.5 m.
        box.SetAsBox(size.x * kToMetres / 2, size.y * kToMetres / 2, ToB2(centre), 0);
        fixture.shape = &box;
    }
    body_->CreateFixture(&fixture);
}

void RigidBody::DestroyBody() {
    if (!body_) return;
    // Box2D destroys the fixtures and attached joints along with the body. The pointer is cleared
    // afterwards, so a repeated call does nothing.
    PhysicsWorld::Get().B2World().DestroyBody(body_);
    body_ = nullptr;
}

void RigidBody::PushNodePose() {
    if (!body_ || !body_->IsEnabled()) return;
    Vec2 p;
    float angle;
    NodeWorldPose(&p, &angle);
    const Vec2 d = p - synced_position_;
    // The angles are compared folded because Box2D's angle keeps counting past a turn: a body at
    // 370 degrees reads back from the node as 10, which is no move. A skipped change leaves the
    // recorded pose alone, so tiny moves add up until they pass the threshold.
    if (std::fabs(d.x) < kSyncEpsilonUnits && std::fabs(d.y) < kSyncEpsilonUnits &&
        std::fabs(AngleGap(angle, synced_angle_deg_)) < kSyncEpsilonDeg)
        return;
    synced_position_ = p;
    synced_angle_deg_ = angle;
    body_->SetTransform(ToB2(p), angle * kPi / 180.0f);
    // SetTransform does not wake a sleeping body, which would otherwise stay hanging at its new
    // place.
    body_->SetAwake(true);
}

void RigidBody::PullBodyPose() {
    if (!body_) return;
    Node& n = *node();
    const Vec2 p = FromB2(body_->GetPosition());
    const float angle = body_->GetAngle() * 180.0f / kPi;
    if (Node* parent = n.Parent()) {
        // The body's pose is in world terms but the node stores its own relative to the parent, so
        // the parent's transform is taken out first.
        n.position = parent->WorldToLocal(p);
        n.rotation = angle - AngleDeg(parent->WorldMatrix());
    } else {
        n.position = p;
        n.rotation = angle;
    }
    // Without this the next PushNodePose would see the simulated motion as an outside move and set
    // the transform again.
    synced_position_ = p;
    synced_angle_deg_ = angle;
}

void RigidBody::ApplyLinearImpulse(Vec2 impulse_ns) {
    // The last argument wakes a sleeping body, which would otherwise ignore the impulse.
    if (body_) body_->ApplyLinearImpulseToCenter({impulse_ns.x, impulse_ns.y}, true);
}

void RigidBody::ApplyAngularImpulse(float impulse_nms) {
    if (body_) body_->ApplyAngularImpulse(impulse_nms, true);
}

void RigidBody::ApplyForce(Vec2 force_n) {
    if (body_) body_->ApplyForceToCenter({force_n.x, force_n.y}, true);
}

void RigidBody::ApplyTorque(float torque_nm) {
    if (body_) body_->ApplyTorque(torque_nm, true);
}

Vec2 RigidBody::Velocity() const {
    return body_ ? FromB2(body_->GetLinearVelocity()) : Vec2{};
}

void RigidBody::SetVelocity(Vec2 units_per_sec) {
    if (body_) body_->SetLinearVelocity(ToB2(units_per_sec));
}

float RigidBody::AngularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * 180.0f / kPi : 0;
}

void RigidBody::SetAngularVelocity(float deg_per_sec) {
    if (body_) body_->SetAngularVelocity(deg_per_sec * kPi / 180.0f);
}

float RigidBody::Mass() const {
    return body_ ? body_->GetMass() : 0;
}

float RigidBody::Inertia() const {
    if (!body_) return 0;
    // Box2D reports it about the body's origin; move it to the centre of mass.
    const b2Vec2 c = body_->GetLocalCenter();
    // Parallel axis theorem: 2 kg centred 0.5 m from the origin takes off 2 * 0.25 = 0.5 kg·m².
    return body_->GetInertia() - body_->GetMass() * b2Dot(c, c);
}

Vec2 RigidBody::WorldPosition() const {
    if (body_) return FromB2(body_->GetPosition());
    Vec2 p;
    float angle;
    NodeWorldPose(&p, &angle);
    return p;
}

Vec2 RigidBody::WorldToBody(Vec2 world_point) const {
    // Without a body only the node's position is taken off, not its rotation; BodyToWorld's
    // fallback is the exact reverse.
    return body_ ? FromB2(body_->GetLocalPoint(ToB2(world_point))) : world_point - WorldPosition();
}

Vec2 RigidBody::BodyToWorld(Vec2 body_point) const {
    return body_ ? FromB2(body_->GetWorldPoint(ToB2(body_point))) : body_point + WorldPosition();
}

bool RigidBody::Contains(Vec2 world_point) const {
    // A disabled body still answers here, since the test uses only its shape and transform.
    if (!body_) return false;
    for (const b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext())
        if (f->TestPoint(ToB2(world_point))) return true;
    return false;
}

void RigidBody::OnEnable() {
    if (!body_) {
        CreateBody();
        return;
    }
    // Enabling comes first because PushNodePose returns early on a disabled body.
    body_->SetEnabled(true);
    PushNodePose();  // it may have been moved while hidden
}

void RigidBody::OnDisable() {
    // The body is kept, along with its velocity and joints, so showing the node again resumes from
    // them.
    if (body_) body_->SetEnabled(false);
}

void RigidBody::OnDestroy() {
    DestroyBody();
}

namespace {

void LoadRigidBody(Node& n, TemplateFields& f) {
    auto* rb = n.AddComponent<RigidBody>();
    const std::string body = f.String("body", "dynamic");
    if (body == "static") {
        rb->type = BodyType::Static;
    } else if (body == "kinematic") {
        rb->type = BodyType::Kinematic;
    } else if (body != "dynamic") {
        // An unknown word is reported and the component keeps its default, here a dynamic body.
        f.Error("\"body\" must be dynamic, static or kinematic");
    }
    const std::string shape = f.String("shape", "box");
    if (shape == "circle") {
        rb->shape = BodyShape::Circle;
    } else if (shape != "box") {
        f.Error("\"shape\" must be box or circle");
    }
    // Size and radius need no range check: CreateBody treats values that are not positive as unset
    // and uses the node's size.
    rb->box_size = f.Vec("size", {0, 0});
    rb->radius = f.Float("radius", 0);
    rb->density_kg_per_m2 = f.Float("density", 1);
    rb->friction = f.Float("friction", 0.4f);
    rb->restitution = f.Float("restitution", 0);
    rb->gravity_scale = f.Float("gravity_scale", 1);
    rb->linear_damping = f.Float("linear_damping", 0);
    rb->angular_damping = f.Float("angular_damping", 0);
    rb->fixed_rotation = f.Bool("fixed_rotation", false);
    // Negative values are reported and then raised to zero, so a density of -2 loads as 0 and
    // never reaches Box2D.
    if (rb->density_kg_per_m2 < 0 || rb->friction < 0 || rb->restitution < 0) {
        f.Error("\"density\", \"friction\" and \"restitution\" must not be negative");
        rb->density_kg_per_m2 = std::max(0.0f, rb->density_kg_per_m2);
        rb->friction = std::max(0.0f, rb->friction);
        rb->restitution = std::max(0.0f, rb->restitution);
    }
    // Templates build detached nodes, so the body is normally made later; a live node made it already.
    if (rb->HasBody()) rb->RebuildBody();
}

}  // namespace

void RegisterPhysicsComponents() {
    Templates::RegisterComponent("RigidBody", LoadRigidBody);
}

}  // namespace wobble
