#pragma once
// Makes the ending presentations usable in templates, and adds two scenes that play the escape's
// presentations straight away on the game screen (for checking them headless):
//   SceneEnding2      the escape ending (video wall, keys, rain) after the story escape's 10 keys
//   SceneEscapeEnding the darkening first, granting those keys, then the escape ending
namespace wobble {

void RegisterEndings();

}  // namespace wobble
