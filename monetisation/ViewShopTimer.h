#pragma once
// "Resets in 05:12:09": the time until the day's ad rewards refill, in its "tf_time" text.
#include "platform/scene/Node.h"

namespace wobble {

class Text;

class ViewShopTimer : public Component {
public:
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;

private:
    Text* tf_time = nullptr;
    bool looked_up_ = false;
};

}  // namespace wobble
