/*
 * Drops and damages debris pieces in a real physics world with a fake audio device. It covers the
 * random push given on showing, the damage that destroys a piece once, and the sound and pitch
 * changes on bounces. Settings have to be made while the node is hidden, because showing it
 * applies the push. Both the scene and the physics world are shared singletons, so the fixture
 * resets them around each test.
 */
#include "scene/DestructableRigidBody.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/Random.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/World.h"
#include "tests/support/FakeAudioDevice.h"

namespace wobble {
namespace {

constexpr float kPi = 3.14159265358979f;

class DestructableRigidBodyTest : public test::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        // Every sound id counts as present, so the tests need no audio files.
        audio.exists = [](const std::string&) { return true; };
        World::Get().Reset();
        PhysicsWorld::Get().Reset();
    }
    void TearDown() override {
        World::Get().Reset();
        PhysicsWorld::Get().Reset();
        SoundFixture::TearDown();
    }
    // A 50 x 50 piece (0.25 kg); the debris settings are made before it is shown.
    DestructableRigidBody* Debris(const std::function<void(DestructableRigidBody&)>& configure,
                                  Vec2 pos = {}) {
        Node* n = World::Get().SceneRoot().CreateChild("debris");
        // Stays hidden until configure has run, since the push is given when the node becomes
        // active and would miss later settings.
        n->SetActive(false);
        n->position = pos;
        n->size = {50, 50};
        n->AddComponent<RigidBody>();
        auto* d = n->AddComponent<DestructableRigidBody>();
        configure(*d);
        n->SetActive(true);
        return d;
    }
    static RigidBody* Body(DestructableRigidBody* d) { return d->node()->GetComponent<RigidBody>(); }
    int Shots(const std::string& id) {
        test::FakePlayer* p = audio.PlayerFor(id);
        // Adds both kinds of playback the fake records, so the count does not depend on which one
        // is used. No player for the id means the sound was never played.
        return p ? p->starts + static_cast<int>(p->shots.size()) : 0;
    }
};

TEST_F(DestructableRigidBodyTest, ShownItGetsARandomPushAndSpinWithinTheRanges) {
    // Without gravity, the velocity read back comes from the push alone.
    PhysicsWorld::Get().SetGravity({0, 0});
    float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f, lo_t = 1e9f, hi_t = -1e9f;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        Random::Seed(seed);
        DestructableRigidBody* d = Debris([](DestructableRigidBody& d) {
            d.isRand = true;
            d.isRandTorque = true;
        });
        RigidBody* rb = Body(d);
        // Impulse = mass × velocity change (velocity in units/s, 100 units a metre).
        const Vec2 impulse = rb->Velocity() * (rb->Mass() / PhysicsWorld::kUnitsPerMetre);
        // The body reports its spin in degrees, so it is turned into radians before the inertia
        // gives the angular impulse.
        const float angular = rb->Inertia() * rb->AngularVelocity() * kPi / 180;
        EXPECT_GE(impulse.x, -50 - 1e-3f);
        EXPECT_LE(impulse.x, 70 + 1e-3f);
        EXPECT_GE(impulse.y, -200 - 1e-3f);
        EXPECT_LE(impulse.y, 80 + 1e-3f);
        // The limit is 50 degrees in radians, about 0.87.
        EXPECT_LE(std::fabs(angular), 5 * 10 * kPi / 180 + 1e-4f);
        lo_x = std::min(lo_x, impulse.x), hi_x = std::max(hi_x, impulse.x);
        lo_y = std::min(lo_y, impulse.y), hi_y = std::max(hi_y, impulse.y);
        lo_t = std::min(lo_t, angular), hi_t = std::max(hi_t, angular);
        d->node()->Destroy();
        // Destroying only marks the node; the end of the frame removes it and its body, so that
        // pieces do not pile up at the same spot and collide.
        World::Get().EndFrame();
    }
    // Spread over the ranges, not stuck at one value.
    EXPECT_LT(lo_x, -20);
    EXPECT_GT(hi_x, 40);
    EXPECT_LT(lo_y, -120);
    EXPECT_GT(hi_y, 20);
    EXPECT_LT(lo_t, -0.3f);
    EXPECT_GT(hi_t, 0.3f);

    // Without the switches it stays still.
    DestructableRigidBody* calm = Debris([](DestructableRigidBody&) {});
    EXPECT_EQ(Body(calm)->Velocity(), (Vec2{0, 0}));
    EXPECT_EQ(Body(calm)->AngularVelocity(), 0);
}

TEST_F(DestructableRigidBodyTest, DamageDestroysItOnceAtZero) {
    DestructableRigidBody* d = Debris([](DestructableRigidBody& d) { d.destroySound = "sound_break"; });
    d->ApplyDamage(2);
    EXPECT_FALSE(d->node()->IsDestroyed());
    // The field holds what is left, not what was dealt: it starts at 5, and a hit of 2 leaves 3.
    EXPECT_FLOAT_EQ(d->damage, 3);
    EXPECT_EQ(Shots("sound_break"), 0);
    d->ApplyDamage(3);
    EXPECT_TRUE(d->node()->IsDestroyed());
    EXPECT_EQ(Shots("sound_break"), 1);
    // The node is marked destroyed but lives until the end of the frame, so it can still be hit.
    // The sound must not play a second time.
    d->ApplyDamage(1);
    EXPECT_EQ(Shots("sound_break"), 1);
    World::Get().EndFrame();
    EXPECT_EQ(PhysicsWorld::Get().BodyCount(), 0);
}

TEST_F(DestructableRigidBodyTest, BouncesPlayTheirSoundAndRaiseThePitchWhileTheyLast) {
    Node* floor = World::Get().SceneRoot().CreateChild("floor");
    floor->position = {0, -400};
    floor->size = {600, 40};
    auto* f = floor->AddComponent<RigidBody>();
    f->type = BodyType::Static;
    // The floor was active when its body was added, so the change to static needs a rebuild to
    // take effect.
    f->RebuildBody();
    DestructableRigidBody* d = Debris(
        [](DestructableRigidBody& d) {
            d.scriptedBounce = true;
            d.bounceSound = "sound_knock";
            d.changePitchOnBounce = true;
            d.maxBounces = 2;
        },
        {0, 0});
    Body(d)->restitution = 0.8f;
    Body(d)->RebuildBody();
    int hits = 0;
    Body(d)->onCollision.Add([&](RigidBody*) { ++hits; });
    StepFrames(240);
    // At least three hits are needed to go past maxBounces, which shows that the sound carries on
    // while the pitch stops rising.
    ASSERT_GE(hits, 3);
    EXPECT_EQ(Shots("sound_knock"), hits);
    EXPECT_EQ(d->BouncesLeft(), 0);
    EXPECT_FLOAT_EQ(d->dialoguePitch, 3);  // 1 + one for each of the two counted bounces
}

}  // namespace
}  // namespace wobble
