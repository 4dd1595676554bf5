/*
 * Makes the upgrade popup buildable under its name and lets templates attach the gauge and slot
 * components by name; both loaders ignore the template fields, so the components start from their
 * own defaults.
 */
#include "progression/UpgradeScreen.h"

#include "platform/scene/Template.h"
#include "progression/PopupUpgrade.h"
#include "progression/ViewUpgrade.h"
#include "progression/ViewUpgradeSlot.h"
#include "shell/PopupManager.h"

namespace wobble {

void RegisterUpgradeScreen() {
    PopupManager::RegisterPopup<PopupUpgrade>(PopupUpgrade::kName);
    Templates::RegisterComponent("ViewUpgrade",
                                 [](Node& n, TemplateFields&) { n.AddComponent<ViewUpgrade>(); });
    Templates::RegisterComponent("ViewUpgradeSlot",
                                 [](Node& n, TemplateFields&) { n.AddComponent<ViewUpgradeSlot>(); });
}

}  // namespace wobble
