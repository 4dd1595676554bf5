#pragma once
// Plays a configured label of the ClipPlayer on the same node from its start each time the node is
// shown, and puts the animation back to that label's first frame when it is hidden.
#include <string>

#include "platform/scene/Node.h"

namespace wobble {

class ClipPlayer;

class AnimatorAutoPlay : public Component {
public:
    // The label to play; empty plays nothing (hiding then rests on the clip's first frame).
    std::string state;

    // Plays the state from its start.
    void OnEnable() override;
    // Rests the animation on the state's first frame (the clip's first without a state).
    void OnDisable() override;

private:
    ClipPlayer* Player() const;
};

}  // namespace wobble
