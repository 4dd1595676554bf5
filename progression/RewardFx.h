#pragma once
// Reward feedback: rising "+amount" labels, bursts of icons flying to their currency display, and a
// confetti rain. Everything lives on the popup layer. That layer fills the canvas and is centred, so its
// local coordinates are world coordinates; the conversions below rely on that.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"
#include "services/HapticManager.h"

namespace wobble {

class FxPool;

// The layer every effect is placed on (the popup manager's node).
Node& FxLayer();

// A template read once and built many times; empty until the first successful load.
struct FxTemplate {
    std::string file;
    std::shared_ptr<const nlohmann::json> root;
    // Loads resource_path if nothing is loaded yet; false (logged) when it cannot be read.
    bool Load(const std::string& resource_path);
    // Builds a fresh copy; nullptr when nothing is loaded.
    std::unique_ptr<Node> Build() const;
};

// A rising "+amount" label in money format (child "tf_gold").
class FXGold : public Component {
public:
    // A gold label at the layer-local point, on top of everything; rises 50 units over 1 s, then goes.
    // nullptr (logged) when its template is missing.
    static FXGold* Create(float x, float y);
    // Screen pixels (top-left origin, y down, canvas-sized) to layer-local, raising y by offsetY_units.
    static Vec2 ScreenToParentLocal(Vec2 screen_px, float offsetY_units);
    // A world position to layer-local.
    static Vec2 WorldToParentLocal(Vec2 world);

    // Sets the amount and rewrites the label.
    void SetValue(double amount);
    double value = 0;

protected:
    virtual std::string ValueText() const;
    // Takes a label from the pool as the layer's top child and starts the rise; shared by every label.
    template <typename T>
    static T* Spawn(FxPool& pool, float x, float y, float rise_sec);
};

// A rising "+amount" label in plain decimal for gems.
class FXGem : public FXGold {
public:
    // A gem label; rises for 2 s.
    static FXGem* Create(float x, float y);
    // A points label (missions); rises for 2 s.
    static FXGem* CreatePoint(float x, float y);

protected:
    std::string ValueText() const override;
};

// A rising "+amount" label in plain decimal for keys.
class FXKey : public FXGold {
public:
    // A key label; rises for 2 s.
    static FXKey* Create(float x, float y);

protected:
    std::string ValueText() const override;
};

// Bursts of icons from a start point to an end point, one every 80 ms, each pulsing on arrival.
class FxFly {
public:
    // Spacing between two icons of a burst.
    static constexpr double kSpawnInterval_sec = 0.08;

    // Flies icons from the pool from start_local (the screen centre when absent) to end_local; each goes
    // back to the pool on arrival. Nothing when the template cannot be loaded.
    static void Play(FxPool& pool, Vec2 end_local, double amount, std::optional<Vec2> start_local,
                     HapticManager::Level arrival, std::optional<int> count_override = std::nullopt);
    // Icons for an amount: 1 up to 4 below 5, then one more per decade, 5 at 5 up to 17 from 1e12 on.
    static int GetCountFromAmount(double amount);
    // Same conversions as the labels.
    static Vec2 ScreenToParentLocal(Vec2 screen_px, float offsetY_units) {
        return FXGold::ScreenToParentLocal(screen_px, offsetY_units);
    }
    static Vec2 WorldToParentLocal(Vec2 world) { return FXGold::WorldToParentLocal(world); }

    // The first active display of type T: on the popup layer from the top child down, else in the scene.
    template <typename T>
    static T* FindDisplay();
};

// Gold cans to the gold display, or to the game HUD's gold when no display is up.
class FxFlyCan {
public:
    // Flies cans (count overrides the amount's count); nothing when there is neither a gold display nor a
    // game scene.
    static void Play(double amount, std::optional<Vec2> start_local = std::nullopt,
                     HapticManager::Level arrival = HapticManager::Level::Small,
                     std::optional<int> count = std::nullopt);
    // The can template, loaded on first use.
    static FxTemplate cached;
};

// Gems to the gem display; nothing without one.
class FxFlyGem {
public:
    // Flies gems from start_local (the screen centre when absent) to the gem display.
    static void Play(int amount, std::optional<Vec2> start_local = std::nullopt,
                     HapticManager::Level arrival = HapticManager::Level::Small);
    static FxTemplate cached;
};

// Keys to the key display; nothing without one.
class FxFlyKey {
public:
    // Flies keys from start_local (the screen centre when absent), pulsing Small on each arrival.
    static void Play(double amount, std::optional<Vec2> start_local = std::nullopt);
    static FxTemplate cached;
};

// Coins from the screen centre to the gold display's per-second text; nothing without a display.
class FxFlySec {
public:
    // Flies coins for amount, pulsing Small on each arrival.
    static void Play(double amount);
    static FxTemplate cached;
};

// Super-upgrade icons from the screen centre to the key display; nothing without one.
class FxFlySuper {
public:
    // Flies super icons for amount, pulsing Small on each arrival.
    static void Play(double amount);
    static FxTemplate cached;
};

// A confetti rain over its parent: 30 tinted particles fall, spin and shrink, then it hides itself. Rains and
// their particles come from pools and go back to them when done.
class PopParticle : public Component {
public:
    static constexpr int kTotal = 30;
    // The seven tints particles pick from.
    static const Color FrameColors[7];

    // A rain stretched over parent (the popup layer when nullptr) as its top child; nullptr (logged)
    // when the template is missing.
    static PopParticle* Create(Node* parent = nullptr);

    bool WantsUpdate() const override { return true; }
    // Creates particles (one in two frames on average) until 30, moves them, and goes back to its pool when
    // all are gone.
    void Update(float dt_sec) override;
    // Takes every live particle with it.
    void OnDestroy() override;
    // Particles waiting hidden in their pool, and particles ever built.
    static std::size_t PooledPieces();
    static std::size_t BuiltPieces();

    struct Particle {
        NodeHandle node;
        float speed = 1;
        float r = 4;  // degrees per step
    };
    int count = 0;
    bool removed = false;
    std::vector<Particle> particles;

private:
    void CreateParticle();
    void Move(float step);
};

}  // namespace wobble
