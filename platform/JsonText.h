#pragma once
// A text field of a JSON object from outside (a server's answer, a receipt): "" when the field is
// absent, of another kind, or the value is no object, so a doctored answer reads as empty, never throws.
#include <string>

#include <nlohmann/json.hpp>

namespace wobble {

inline std::string JsonText(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return "";
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace wobble
