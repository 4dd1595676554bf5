#pragma once
// Debris: each time it is shown, its RigidBody (same node) may get a random push and spin; collisions
// may play a bounce sound; enough damage destroys it with a sound. Impulses are in N·s, see PhysicsWorld.h.
#include <string>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class RigidBody;

class DestructableRigidBody : public Component {
public:
    // Hit points; the object goes once they reach 0.
    float damage = 5;
    // A random impulse when shown, x and y each uniform in their range (N·s).
    bool isRand = false;
    float randMin_x = -50, randMax_x = 70;
    float randMin_y = -200, randMax_y = 80;
    // A random angular impulse when shown: uniform in [torqueMin, torqueMax] × torque × π / 180 (N·m·s).
    bool isRandTorque = false;
    float torque = 10;
    float torqueMin = -5, torqueMax = 5;
    // Bounces that still change the pitch.
    int maxBounces = 5;
    // Plays bounceSound on every collision.
    bool scriptedBounce = false;
    std::string bounceSound;
    // Each counted bounce raises dialoguePitch by 1 (kept for players that can change pitch).
    bool changePitchOnBounce = false;
    float dialoguePitch = 1;
    std::string destroySound;

    // Bounces left of maxBounces since it was last shown.
    int BouncesLeft() const { return bounces_left_; }
    // Lowers damage by n; at 0 or below the node is destroyed (once) and destroySound plays.
    void ApplyDamage(float n);

    // Refills the bounces, listens to collisions and gives the random push and spin.
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnCollision();

    int bounces_left_ = 0;
    bool destroyed_ = false;
    ScopedConnection collision_;
};

}  // namespace wobble
