/*
 * Gives debris a push and spin each time it is enabled, reacts to its collisions, and destroys the
 * node when its hit points run out.
 */
#include "scene/DestructableRigidBody.h"

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/physics/RigidBody.h"
#include "services/SoundManager.h"

namespace wobble {

namespace {
constexpr float kPi = 3.14159265358979f;

void PlaySound(const std::string& id) {
    // There is no positional sound: the effect plays as a plain one-shot.
    if (!id.empty()) SoundManager::GetInstance().PlaySFX(id, 1, false, true);
}
}  // namespace

void DestructableRigidBody::OnEnable() {
    bounces_left_ = maxBounces;
    auto* body = node()->GetComponent<RigidBody>();
    if (!body) {
        Log::Warn("physics", node()->Path() + ": DestructableRigidBody without a RigidBody");
        return;
    }
    body->EnsureBody();
    collision_ = body->onCollision.Add([this](RigidBody*) { OnCollision(); });
    if (isRand)
        body->ApplyLinearImpulse({Random::Range(randMin_x, randMax_x), Random::Range(randMin_y, randMax_y)});
    // The product is in degrees before the conversion: a draw of 5 with torque 10 gives 50, which
    // becomes about 0.873.
    if (isRandTorque) body->ApplyAngularImpulse(Random::Range(torqueMin, torqueMax) * torque * kPi / 180.0f);
}

void DestructableRigidBody::OnDisable() {
    collision_.Disconnect();
}

void DestructableRigidBody::OnCollision() {
    if (scriptedBounce) PlaySound(bounceSound);
    // The sound above ignores this budget; only the pitch stops, so 5 bounces take it from 1 to at
    // most 6.
    if (bounces_left_ <= 0) return;
    --bounces_left_;
    if (changePitchOnBounce) dialoguePitch += 1;
}

void DestructableRigidBody::ApplyDamage(float n) {
    // Further hits after the fatal one must not replay the sound or destroy the node again.
    if (destroyed_) return;
    damage -= n;
    if (damage > 0) return;
    destroyed_ = true;
    PlaySound(destroySound);
    node()->Destroy();
}

}  // namespace wobble
