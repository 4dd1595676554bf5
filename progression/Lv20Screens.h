#pragma once
// Hooks the level-20 and upgrade help popups into the popup registry.

namespace wobble {

// Registers PopupLv20, PopupShopLv20 and PopupHelpUpgrade with their templates' names.
void RegisterLv20Screens();

}  // namespace wobble
