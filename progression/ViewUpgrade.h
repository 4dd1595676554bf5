#pragma once
// The game screen's upgrade gauge: ten segments filling towards the price of the next level of the
// most recently unlocked upgrade, and the "new" badge on the shop button.
#include <array>
#include <functional>

#include "platform/scene/Node.h"

namespace wobble {

class ViewUpgrade : public Component {
public:
    static constexpr int kSegments = 10;
    // How often the current step is recomputed, real seconds.
    static constexpr double kStepInterval_sec = 0.5;

    // What the gauge shows for a gold figure against a price.
    struct Gauge {
        int segments = 0;     // full segments, 0..10
        float bar_scale = 0;  // fill of the segment being filled, 0..1
    };
    // The ten growing segment weights (1.15^k / 23.349274, single precision).
    static const std::array<float, kSegments>& Weights();
    // Always yields a count: gold at or above the price fills all ten; a ratio past the weights' float
    // sum (just under 1) reads as nine with a full bar.
    static Gauge Compute(double gold, double price);

    // Whether the gauge may show right now (HUD modes, first-run conditions, ball1 bought).
    static bool IsEnable();
    // The type id just before the first level-0 upgrade in progress order; 0 when there is none.
    static int GetCurrentStep();
    // Segment count last shown by any gauge, -1 at start.
    static int prev_i_static;
    // Real time of the first segment display of the process.
    static double time_start;
    // Optional: HUD in its production mode (gauge hidden); plays the shop-button attention effect;
    // plays the badge's pop effect. The game screen installs them.
    static std::function<bool()> hud_production_mode;
    static std::function<void()> on_shop_attention;
    static std::function<void()> on_badge_pop;

    void Awake() override;
    void OnEnable() override;
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return true; }

    // The segment count on display, -1 before the first.
    int ShownSegments() const { return prev_i; }

private:
    void ShowSegments(int n);

    NodeHandle bar_mc, slotShop_img, tf, btn_shop2, mc_new;
    std::array<NodeHandle, kSegments> gauge_mcs;
    double initTime = 0, lastStepTime = 0;
    int prev_i = -1;
    bool isEffect = false;
    int current_step = 0;
    int img_frame_prev = -1;
};

}  // namespace wobble
