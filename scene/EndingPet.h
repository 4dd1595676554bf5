#pragma once
// The idle pet of the ending pictures: after each of its animations ends it picks the next one at
// random, so it keeps fidgeting (hand or idle -> jump or hand; jump -> jump or idle).
#include <string>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class MovieClipObject;
class AnimationEventHandler;

class EndingPet : public Component {
public:
    // The label to play after `finished` ends, drawn from the game's random numbers with equal chance
    // between the two choices; "" for a label it does not react to.
    static std::string NextState(const std::string& finished);

    // Adds the frame player and the relay when the node has none (it needs a ClipPlayer too).
    void Awake() override;
    // Listens to the relay's finish events while live.
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnFinish(const std::string& state);

    ScopedConnection on_finish_;
};

}  // namespace wobble
