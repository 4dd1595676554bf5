#pragma once
// The cycling presentation: the chick rides into the can factory and comes out as a can that bursts into
// coins. The clip's "UI" event pays the value of one can, once per play, and flies it to the gold display.
#include <functional>
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class AnimationEventHandler;
class ClipPlayer;
class MovieClipObject;

class ViewEnding : public Component {
public:
    // Can frames of the "default" label: a premium can is gold.
    static constexpr int kCanFrameNormal = 1, kCanFramePremium = 6;
    // Extra time past the clip's length before a ride that never reported its end is ended anyway.
    static constexpr float kEndGrace_sec = 1;

    // Instantiates "Prefabs/UI/ViewEnding" as the last child of area_ending, covering the canvas; nullptr
    // (logged) without the template.
    static ViewEnding* Create(Node* areaEnding);
    // Runs the ride; on_end runs once when it is over (the presentation then destroys itself).
    void Play(std::function<void()> on_end);
    // Pays one can (the clip's "UI" event): the first call of a play pays and shows the effect, later
    // ones do nothing. Returns the amount paid by this call.
    double GetValue();
    // The reward shown for v: five labels of a fifth each from random points when premium, else one.
    static void FXCan(double v, bool premium);

    bool completed = false;
    bool Playing() const { return playing_; }

    void Awake() override;
    bool WantsUpdate() const override { return playing_; }
    void Update(float dt_sec) override;
    void OnDestroy() override;

private:
    void OnEvent(const std::string& name);
    void OnFinish(const std::string& state);
    void OnSoundStart(const std::string& name);
    void OnSoundStop(const std::string& name);
    void Finish();
    void Close();

    ClipPlayer* mc_ending = nullptr;
    AnimationEventHandler* animHandler = nullptr;
    MovieClipObject* can_big = nullptr;
    std::vector<ScopedConnection> events_;
    std::function<void()> on_end_;
    float elapsed_ = 0, limit_ = 0, fade_out_ = 0;
    bool playing_ = false, paid_ = false, finishing_ = false, closing_ = false, premium_ = false;
};

}  // namespace wobble
