#pragma once
// Registers the upgrade popup's class and the gauge's template loader.
namespace wobble {
// Makes "PopupUpgrade" build with its behaviour and "ViewUpgrade" usable in templates.
void RegisterUpgradeScreen();
}  // namespace wobble
