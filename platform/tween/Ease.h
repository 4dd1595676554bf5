#pragma once
// Named easing curves as data: one enum and one function, plus reading names from templates and clips.
#include <optional>
#include <string_view>

namespace wobble {

// The usual named set. Values are contiguous from 0 so a table can walk them.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// Eased progress for t in 0..1 (t is clamped): exactly 0 at 0 and 1 at 1; Back and Elastic overshoot between.
float Evaluate(Ease ease, float t);

// The PascalCase name ("OutBack"); "Linear" for a value outside the enum.
std::string_view EaseName(Ease ease);

// Reads a name in any case, ignoring '_', '-' and spaces ("outBack", "OUT_BACK", "in-out-quad");
// nothing for an unknown name.
std::optional<Ease> ParseEase(std::string_view name);

// As above, but an unknown name logs a warning and reads as the fallback.
Ease ParseEase(std::string_view name, Ease fallback);

}  // namespace wobble
