/*
 * Turns a frame number within a label into a start time and speed for the ClipPlayer on the same
 * node. GoToAndStop and GoToAndPlay share one gate, Request, which applies the call at once or
 * stores it while the player is inactive or disabled. OnEnable replays the stored request; a newer
 * one overwrites it, so just the last survives.
 */
#include "scene/MovieClipObject.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/anim/ClipPlayer.h"

namespace wobble {

// Aims at the middle of a frame so that rounding cannot slip to a neighbour: frame 3 of 10 gives
// 2.5 / 10 = 0.25, while frames 0 and 99 give 0.05 and 0.95.
float MovieClipObject::FrameTime(int frame, int label_frames) {
    const int d = label_frames < 2 ? 1 : label_frames;
    const int f = std::clamp(frame - 1, 0, d - 1);
    return (static_cast<float>(f) + 0.5f) / static_cast<float>(d);
}

ClipPlayer* MovieClipObject::Player() const {
    auto* p = node()->GetComponent<ClipPlayer>();
    if (!p && !warned_) {
        warned_ = true;
        Log::Warn("anim", node()->Path() + ": MovieClipObject without a ClipPlayer; requests are dropped");
    }
    return p;
}

void MovieClipObject::GoToAndStop(int frame, const std::string& label) {
    Request(frame, label, true);
}

void MovieClipObject::GoToAndPlay(int frame, const std::string& label) {
    Request(frame, label, false);
}

void MovieClipObject::Request(int frame, const std::string& label, bool stop) {
    ClipPlayer* p = Player();
    if (!p) return;
    if (!p->IsActiveAndEnabled()) {
        pendingFrame = frame;
        pendingLabel = label;
        pendingStop = stop;
        pendingApply = true;
        return;
    }
    Apply(frame, label, stop);
}

void MovieClipObject::Apply(int frame, const std::string& label, bool stop) {
    ClipPlayer* p = Player();
    if (!p) return;
    currentLabel = label;
    // The label's own length: each label is its own clip, however long the others are.
    p->Play(label, FrameTime(frame, p->FrameCount(label)), stop ? 0.0f : 1.0f);
}

void MovieClipObject::OnEnable() {
    if (!pendingApply) return;
    ClipPlayer* p = Player();
    // The request keeps waiting if the player itself is still disabled.
    if (!p || !p->IsActiveAndEnabled()) return;
    pendingApply = false;
    Apply(pendingFrame, pendingLabel, pendingStop);
}

void MovieClipObject::SetVisible(bool visible) {
    node()->SetActive(visible);
}

}  // namespace wobble
