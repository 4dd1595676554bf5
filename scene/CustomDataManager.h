#pragma once
// The pet's saved look and name.
#include <string>

namespace wobble {

class CustomDataManager {
public:
    // The current pet name ("petName"); empty before a pet was created.
    static std::string GetPetName();
    static void SetPetName(const std::string& name);
};

}  // namespace wobble
