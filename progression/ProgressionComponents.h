#pragma once
// Makes the currency displays usable in templates and routes the game screen's gold rewards to the
// reward effects.

namespace wobble {

// Registers "ViewGold", "ViewGem", "ViewKey" and "ViewLevel" and sets the game screen's gold-effect hook.
// Call once at start-up; calling again is harmless.
void RegisterProgressionComponents();

}  // namespace wobble
