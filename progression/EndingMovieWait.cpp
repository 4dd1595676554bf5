/*
 * Starts a frame animation and reports when it is over, either by its finish notice or by elapsed
 * time. The owner calls PlayAndWait once and then Update each frame until it returns true.
 */
#include "progression/EndingMovieWait.h"

#include "platform/Log.h"
#include "platform/anim/Clip.h"
#include "platform/anim/ClipPlayer.h"
#include "scene/AnimationEventHandler.h"
#include "scene/MovieClipObject.h"

namespace wobble {

void EndingMovieWait::PlayAndWait(MovieClipObject* mc, float fallback_sec) {
    // Disconnected first, so a late notice from the previous animation cannot end the new wait.
    on_finish_ = {};
    done_ = false;
    elapsed_ = 0;
    duration_ = fallback_sec;
    ClipPlayer* player = mc ? mc->Player() : nullptr;
    if (player && player->GetClip()) {
        const int frames = player->FrameCount("default");
        // For example, 84 frames at 24 fps wait 3.5 s.
        if (frames > 0) duration_ = static_cast<float>(frames) / player->GetClip()->fps;
    }
    if (!mc) {
        Log::Warn("ending", "no animation to wait for; waiting " + std::to_string(fallback_sec) + " s");
        return;
    }
    AnimationEventHandler* hub = mc->node()->GetComponent<AnimationEventHandler>();
    if (!hub) hub = mc->node()->AddComponent<AnimationEventHandler>();
    // Connected before playback starts so that no notice is missed. The handler keeps a pointer to
    // this object, which therefore must not be moved while connected.
    on_finish_ = hub->OnFinish.Add([this](const std::string&) { done_ = true; });
    mc->GoToAndPlay(1, "default");
}

bool EndingMovieWait::Update(float dt_sec) {
    if (done_) return true;
    elapsed_ += dt_sec;
    if (elapsed_ >= duration_) done_ = true;
    if (done_) on_finish_ = {};
    return done_;
}

}  // namespace wobble
