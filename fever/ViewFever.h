#pragma once
// The fever badge on the game screen: a ready frame when a fever may start, otherwise the waiting frame
// with its countdown.
#include "platform/scene/Node.h"

namespace wobble {

class Text;

// Children "@view_fever_0" (waiting), "@view_fever_1" (ready), "viewFeverTimer", "view_fever_img".
class ViewFever : public Component {
public:
    // Looks again this often while shown: reading the saved start time costs a string each time, too much
    // for every frame of the idle screen.
    static constexpr float kRefresh_sec = 0.25f;

    void OnEnable() override;
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return true; }
    // Shows the frames for the fever's state now.
    void Refresh();

private:
    float since_sec_ = 0;
};

// The countdown in its text child "tf_time": "4H" from an hour on, else "02:59"; hidden once ready.
class ViewFeverTimer : public Component {
public:
    // The text for ms left (0 or less: nothing to show).
    static std::string TimeText(double need_ms);

    void OnEnable() override;
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return true; }

private:
    void Refresh();
    float since_sec_ = 0;
};

// Makes "ViewFever" and "ViewFeverTimer" usable in templates.
void RegisterFeverViews();

}  // namespace wobble
