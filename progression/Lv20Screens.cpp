/*
 * Ties three popup classes to their kName, the name under which PopupManager opens them.
 */
#include "progression/Lv20Screens.h"

#include "progression/PopupHelpUpgrade.h"
#include "progression/PopupLv20.h"
#include "shell/PopupManager.h"

namespace wobble {

void RegisterLv20Screens() {
    PopupManager::RegisterPopup<PopupLv20>(PopupLv20::kName);
    PopupManager::RegisterPopup<PopupShopLv20>(PopupShopLv20::kName);
    PopupManager::RegisterPopup<PopupHelpUpgrade>(PopupHelpUpgrade::kName);
}

}  // namespace wobble
