#pragma once
// The colours popups share for progress, finished and claimable things and unusable buttons.
#include "platform/scene/Math2D.h"

namespace wobble {

struct PopupTheme {
    static constexpr Color PROGRESS{0.6f, 0.9f, 0.2f, 1};
    static constexpr Color DONE{0.2f, 0.8f, 0.3f, 1};
    static constexpr Color ACCENT{1, 0.78f, 0.1f, 1};
    static constexpr Color DISABLED{0.7f, 0.7f, 0.7f, 1};
    static constexpr Color CLAIMABLE_TINT{1, 0.9f, 0.5f, 1};
};

}  // namespace wobble
