#pragma once
namespace wobble {
// The engine gallery: text in every language, buttons, a list, toggles, an input, a tween and a clip.
void RegisterGalleryScene();
}  // namespace wobble
