#pragma once
// What the economy asks of screens and services that live in other subsystems. Each owner fills in its
// entry when it exists; an empty entry means "not there", and the economy skips that step.
#include <functional>
#include <optional>
#include <string>

#include "platform/Event.h"

namespace wobble {

struct EconomyLinks {
    // Logical name of the current screen ("init", "title", "create", "game", "ending", ...).
    std::function<std::string()> current_scene_name;
    // Whether the doubled-earnings boost runs.
    std::function<bool()> boost_active;
    // The main screen's premium state; nullopt while there is no main screen.
    std::function<std::optional<bool>()> pet_premium;
};

EconomyLinks& Links();

}  // namespace wobble
