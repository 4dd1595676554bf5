#pragma once
// The not-enough message of a popup: the effect template centred on the popup as its top-most child,
// sinking 100 units over half a second, then gone. Its "tf_msg" reads the text named like the template.
#include <string>

#include "platform/scene/Node.h"
#include "platform/tween/Ease.h"

namespace wobble {

// Nothing (logged) when the template is missing.
void ShowNotEnoughFx(Node* popup, const std::string& resource);
// The same message effect on parent, going up by rise units over dur_sec (the shop's upgrade banner).
void ShowRisingFx(Node* parent, const std::string& resource, float rise, float dur_sec, Ease ease);

// The message effect alone, placed as above and left where it is: the caller moves and removes it.
// nullptr (logged) when the template is missing.
Node* AddPopupMessage(Node* popup, const std::string& resource);

}  // namespace wobble
