#pragma once
// Helpers the ending presentations share: where they sit and how their chick is dressed.
#include <string>

namespace wobble {

class Node;

namespace EndingArea {
// Places `node` (scale 1, pivot centre) so its rectangle is the visible canvas, wherever its parent (the
// scrolling room) has moved or scaled to. Called every frame while a presentation shows.
void CoverCanvas(Node& node);
// The chick rig under `rig` wears the player's body, head and extra (and eyes when asked).
void DressPet(Node& rig, bool with_eyes);
// The rig template instantiated as `name` under `parent`, dressed and playing `label` of the pet clip;
// nullptr (logged) when the template is missing.
Node* AddPet(Node& parent, const std::string& name, const std::string& label, bool with_eyes);
}  // namespace EndingArea

}  // namespace wobble
