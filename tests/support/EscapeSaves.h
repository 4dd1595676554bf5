#pragma once
// Saves for escape tests: the upgrade data of a run that may just escape.
#include <string>

#include "economy/UpgradeDefine.h"
#include "economy/UpgradeManager.h"

namespace wobble::test {

// Every upgrade of the progress order up to the escape's limit at level 1, and super_key at the level.
inline std::string ProgressTwentyUpgrades(int super_key_level) {
    std::string text;
    for (int i = 0; i < UpgradeManager::kLimitEscape; ++i)
        text += UpgradeManager::TypeToString(UpgradeDefine::AR_TYPE()[i]) + "=1;";
    return text + "super_key=" + std::to_string(super_key_level);
}

}  // namespace wobble::test
