#pragma once
// Lifts its node by the height of the banner ad while one shows, so the banner at the bottom of the
// screen covers no button (the game screen's bottom bar and what sits on it). A node that stretches
// over its parent is placed by the layout, so its children are lifted instead.
#include <vector>

#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"

namespace wobble {

class AdBannerInset : public Component {
public:
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;
    static void Register();

private:
    std::vector<std::pair<NodeHandle, Vec2>> moved_;  // what is lifted, at its template position
    float applied_ = 0;
};

}  // namespace wobble
