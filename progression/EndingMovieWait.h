#pragma once
// Plays a frame animation from its first frame and waits for its end: its finish notice, or the clip's
// length when the notice never comes (an animation without clips ends after the fallback).
#include <string>

#include "platform/Event.h"

namespace wobble {

class MovieClipObject;

class EndingMovieWait {
public:
    // Starts the animation; the wait lasts the first label's length, else fallback_sec.
    void PlayAndWait(MovieClipObject* mc, float fallback_sec);
    // Moves the wait on; true once it is over (and from then on).
    bool Update(float dt_sec);
    bool Done() const { return done_; }
    float Duration() const { return duration_; }

private:
    ScopedConnection on_finish_;
    float duration_ = 0, elapsed_ = 0;
    bool done_ = true;
};

}  // namespace wobble
