#include "scene/CustomDataManager.h"

#include "platform/Services.h"

namespace wobble {

std::string CustomDataManager::GetPetName() { return Services::Prefs().GetString("petName", ""); }

void CustomDataManager::SetPetName(const std::string& name) {
    Services::Prefs().SetString("petName", name);
    Services::Prefs().Flush();
}

}  // namespace wobble
