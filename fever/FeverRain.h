#pragma once
// One falling gold item of a fever round (also dropped on its own by other screens): it falls from above
// its container's top edge, spinning, faster and faster, and pays gold once when tapped.
//
// A shower of items from code, with its own pay and a callback when the last item is gone:
//   FeverRain::Shower shower;
//   shower.items = 6;
//   shower.pay = 500;  // leave empty for the fever's own pay
//   shower.on_end = [] { ... };
//   FeverRain::StartShower(FxLayer(), std::move(shower));
#include <functional>
#include <optional>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class FeverRain : public Component {
public:
    static constexpr const char* kTemplate = "Prefabs/UI/FeverRain";
    // Steps per second the fall is counted in: the step grows by 0.5 units each 1/45 s.
    static constexpr float FPS = 45.0f;
    static constexpr float kStartStep = 8, kStepGrowth = 0.5f;
    // Degrees per 1/45 s step, clockwise.
    static constexpr float kSpinPerStep = 5.625f;
    // Where an item starts above the container's top edge, and how far below the bottom it goes.
    static constexpr float kStartAboveTop = 80, kGoneBelowBottom = 100;
    // An item waits hidden for this long after it was made.
    static constexpr double kRevealDelay_sec = 0.5;
    // The smallest gold an item pays.
    static constexpr double kMinPay = 5;

    // While true every item stops falling (it keeps spinning): the tap lesson holds the rain.
    static bool pause;

    // A new item from the template under parent, drawn behind the older ones, hidden for 500 ms; plays
    // "sound_key" without vibration. nullptr (logged) when there is no parent or no template. The
    // parent's pivot should be its top centre (0.5, 1): items are placed relative to it.
    static FeverRain* Create(Node* parent);

    struct Shower {
        int items = 5;
        double first_delay_sec = 0.5;
        double interval_sec = 0.5;
        // Gold each tapped item pays; without one, the fever's pay (PayNow).
        std::optional<double> pay;
        // Runs once when every item has been made and is gone (tapped, fallen out or destroyed); not when
        // the parent went first.
        std::function<void()> on_end;
    };
    // Drops items one after another under parent (a full-screen layer, e.g. the popup layer: the shower
    // makes its own top-anchored container there). The container, whose handle is returned, goes away
    // with the last item; destroying it ends the shower at once without on_end.
    static NodeHandle StartShower(Node& parent, Shower shower);

    // What a tapped item pays now: max(GetTotalValue(0), 5), the boost already included.
    static double PayNow();

    // Raised once when the item goes: tapped, fallen out or destroyed.
    Event<> OnRemoved;
    // Raised when the item is touched, before it pays.
    Event<> OnDown;
    // Raised with the gold a tapped item paid.
    Event<double> OnPaid;
    // Gold this item pays when tapped; without one, PayNow at the moment of the tap.
    std::optional<double> pay;

    // The item's height relative to the top centre of its container.
    float AnchoredY() const;
    bool IsRemoved() const { return removed; }
    bool IsPlaced() const { return inited; }

    // The touch: raises OnDown, then collects. A second touch, or one on an item that is leaving, does
    // nothing.
    void OnPointerDown();
    // Goes once: raises OnRemoved and destroys the item.
    void Remove();

    void OnEnable() override;
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return inited; }
    void OnDestroy() override;

private:
    void Place();
    void Collect();

    float dy = kStartStep;
    bool inited = false;
    bool removed = false;
};

// Registers the template components of the fever round ("FeverRain", "ViewFever", "ViewFeverTimer").
void RegisterFeverComponents();

}  // namespace wobble
