#include "scene/AnimatorAutoPlay.h"

#include "platform/Log.h"
#include "platform/anim/ClipPlayer.h"

namespace wobble {

ClipPlayer* AnimatorAutoPlay::Player() const {
    auto* p = node()->GetComponent<ClipPlayer>();
    if (!p) Log::Warn("anim", node()->Path() + ": AnimatorAutoPlay without a ClipPlayer");
    return p;
}

void AnimatorAutoPlay::OnEnable() {
    if (state.empty()) return;
    if (ClipPlayer* p = Player()) p->Play(state, 0);
}

void AnimatorAutoPlay::OnDisable() {
    ClipPlayer* p = Player();
    if (!p || !p->GetClip()) return;
    // The pose waits in the player until the node is shown again.
    if (state.empty() || !p->GetClip()->FindLabel(state)) {
        p->GotoAndStop(1);
    } else {
        p->GotoAndStop(state);
    }
}

}  // namespace wobble
