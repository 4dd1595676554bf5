#pragma once
// "Go Now" on the game screen: a hand taps on the button that starts the activity for a few seconds.
#include "platform/scene/Node.h"

namespace wobble {

class QuestGuide {
public:
    static constexpr double kShow_sec = 3.0;
    static constexpr const char* kName = "fx_quest_guide";

    // Shows the hand over button (replacing one still shown); nothing for a missing or hidden button.
    static Node* Show(Node* button);
};

}  // namespace wobble
