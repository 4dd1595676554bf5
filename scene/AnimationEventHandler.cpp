#include "scene/AnimationEventHandler.h"

#include "platform/Log.h"
#include "platform/anim/ClipPlayer.h"

namespace wobble {

std::string AnimationEventHandler::StateName(const std::string& label) {
    const auto at = label.find('@');
    return at == std::string::npos ? label : label.substr(at + 1);
}

ClipPlayer* AnimationEventHandler::Player() const {
    auto* p = node()->GetComponent<ClipPlayer>();
    if (!p && !warned_) {
        warned_ = true;
        Log::Warn("anim", node()->Path() + ": AnimationEventHandler without a ClipPlayer; nothing to relay");
    }
    return p;
}

std::string AnimationEventHandler::CurrentStateName() const {
    const ClipPlayer* p = Player();
    return p ? StateName(p->CurrentLabel()) : std::string();
}

void AnimationEventHandler::OnEnable() {
    ClipPlayer* p = Player();
    if (!p) return;
    on_event_ = p->onEvent.Add([this](const std::string& name, const std::string& arg) { Relay(name, arg); });
    on_finish_ = p->onFinish.Add([this](const std::string& label) {
        // Whatever plays next, even the same label again, is a new start.
        seen_playing_ = false;
        OnFinish.Invoke(StateName(label));
    });
}

void AnimationEventHandler::OnDisable() {
    on_event_.Disconnect();
    on_finish_.Disconnect();
}

void AnimationEventHandler::Relay(const std::string& name, const std::string& arg) {
    // A start is told before anything that happens inside the label.
    CheckStart();
    if (name == "event") {
        OnEvent.Invoke(arg);
    } else if (name == "sound_start") {
        OnSoundStart.Invoke(arg);
    } else if (name == "sound_stop") {
        OnSoundStop.Invoke(arg);
    }
}

void AnimationEventHandler::CheckStart() {
    const ClipPlayer* p = Player();
    if (!p) return;
    // A frame held at speed 0 is a picture, not a start.
    const bool playing = p->IsPlaying() && p->Speed() > 0;
    const float t = p->NormalizedTime();
    const std::string& label = p->CurrentLabel();
    // Play restarts the clock, so a new label, a play after a stop or a jump back means a start.
    const bool started = playing && (!seen_playing_ || label != seen_label_ || t < seen_time_);
    seen_playing_ = playing;
    seen_time_ = t;
    if (label != seen_label_) seen_label_ = label;
    if (started) OnStart.Invoke(StateName(label));
}

void AnimationEventHandler::Update(float) {
    CheckStart();
}

}  // namespace wobble
