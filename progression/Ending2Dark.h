#pragma once
// The darkening at the end of an escape: the screen fades to black, the chick rides off into the dark,
// the reward is granted, and a tap moves on.
#include <functional>

#include "platform/Event.h"
#include "platform/scene/Node.h"
#include "progression/EndingMovieWait.h"

namespace wobble {

class Image;
class MovieClipObject;

class Ending2Dark : public Component {
public:
    static constexpr float kFade_sec = 1.9166666f;
    static constexpr float kMovieFallback_sec = 3.5f;

    // Instantiates "Prefabs/UI/Ending2Dark" as the parent's top-most child; nullptr (logged) without it.
    static Ending2Dark* Create(Node* parent);
    // Runs the darkening: on_dimmed once the screen is black, on_complete_reward after the animation, and
    // on_end after the tap (the presentation then destroys itself).
    void Play(std::function<void()> on_complete_reward, std::function<void()> on_dimmed,
              std::function<void()> on_end);
    // Moves the darkening on to the tap (the button's handler).
    void OnClick() { clicked = true; }

    bool clicked = false;
    bool suppressInternalDark1 = true;
    enum class Step { Idle, Fading, Movie, WaitTap };
    Step CurrentStep() const { return step_; }

    void Awake() override;
    bool WantsUpdate() const override { return step_ != Step::Idle; }
    void Update(float dt_sec) override;

private:
    Image* dimmed = nullptr;
    MovieClipObject* mc = nullptr;
    NodeHandle dark1Internal, dark1Clone, btn_click;
    ScopedConnection click_;
    EndingMovieWait movie_;
    std::function<void()> on_reward_, on_dimmed_, on_end_;
    Step step_ = Step::Idle;
    float fade_ = 0;
};

}  // namespace wobble
