#pragma once
// The developers' ad panel (--scene TestAdMob): "btn_init" starts the ad service, "btn_InterstitialAd"
// shows the loaded interstitial.
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class TestAdMob : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    static void Register();

private:
    std::vector<ScopedConnection> clicks_;
};

}  // namespace wobble
