#pragma once
// The escape ending: the wall of chick videos for 8 s, then the keys just received with a rain of gold,
// until the player taps done.
#include <functional>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class EndingChickVideos;
class Text;

class ViewEnding2 : public Component {
public:
    static constexpr float kVideoWall_sec = 8;
    static constexpr float kKeyFlyDelay_sec = 0.5f, kRainDelay_sec = 0.5f, kRainInterval_sec = 0.2f;
    static constexpr int kRainItems = 5;
    static constexpr float kHop_sec = 2;

    // Instantiates "Prefabs/UI/ViewEnding2" as the last child of area_ending, covering the canvas; nullptr
    // (logged) without the template.
    static ViewEnding2* Create(Node* areaEnding);
    // Runs the ending; on_end runs once after done is tapped (the presentation then destroys itself).
    void Play(std::function<void()> on_end);
    // The done button's handler.
    void OnClickDone() { clicked = true; }
    // Ends the video wall early and shows the keys (the wall's end calls it; screen checks skip to it).
    void ShowMessage();
    // The code the ending hints at while this save has not redeemed it.
    static constexpr const char* kThankYouCoupon = "THANKYOU";

    bool clicked = false;
    enum class Step { Idle, Videos, Message, Closing };
    Step CurrentStep() const { return step_; }
    // Rain items dropped during this play.
    int RainDropped() const { return rain_dropped_; }

    void Awake() override;
    bool WantsUpdate() const override { return step_ != Step::Idle; }
    void Update(float dt_sec) override;
    void OnDestroy() override;

private:
    void DropRain();
    void Close();

    Node* dimmed = nullptr;
    EndingChickVideos* movieChicks = nullptr;
    Node* ending2 = nullptr;
    Node* btn_ask_done = nullptr;
    Text* tf_msg = nullptr;
    Node* txt_ending_coupon = nullptr;
    Node* rainParent = nullptr;
    ScopedConnection click_;
    std::function<void()> on_end_;
    Step step_ = Step::Idle;
    int rain_dropped_ = 0;
    float fade_out_ = 0;
};

}  // namespace wobble
