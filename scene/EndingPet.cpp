/*
 * Keeps an animation chain going: the relay reports a finished label, NextState draws a follower,
 * and the clip plays it from frame 1, whose end triggers the next draw.
 */
#include "scene/EndingPet.h"

#include "platform/Random.h"
#include "scene/AnimationEventHandler.h"
#include "scene/MovieClipObject.h"

namespace wobble {

std::string EndingPet::NextState(const std::string& finished) {
    if (finished == "hand" || finished == "idle") return Random::Range(0, 1) == 0 ? "jump" : "hand";
    // A jump may repeat, but hand can only follow it by way of idle.
    if (finished == "jump") return Random::Range(0, 1) == 0 ? "jump" : "idle";
    return "";
}

void EndingPet::Awake() {
    if (!node()->GetComponent<MovieClipObject>()) node()->AddComponent<MovieClipObject>();
    if (!node()->GetComponent<AnimationEventHandler>()) node()->AddComponent<AnimationEventHandler>();
}

void EndingPet::OnEnable() {
    auto* relay = node()->GetComponent<AnimationEventHandler>();
    if (relay) on_finish_ = relay->OnFinish.Add([this](const std::string& state) { OnFinish(state); });
}

void EndingPet::OnDisable() {
    on_finish_.Disconnect();
}

void EndingPet::OnFinish(const std::string& state) {
    const std::string next = NextState(state);
    // An unknown label leaves the clip alone, so the chain pauses until a known one finishes.
    if (next.empty()) return;
    if (auto* clip = node()->GetComponent<MovieClipObject>()) clip->GoToAndPlay(1, next);
}

}  // namespace wobble
