#pragma once
// Helpers the ending presentations share: where they sit and how their chick is dressed.
#include <string>

#include "platform/scene/Node.h"

namespace wobble {

namespace EndingArea {
// Places `node` (scale 1, pivot centre) so its rectangle is the visible canvas, wherever its parent (the
// scrolling room) has moved or scaled to. Called every frame while a presentation shows.
void CoverCanvas(Node& node);
// The chick rig under `rig` wears the player's body, head and extra (and eyes when asked).
void DressPet(Node& rig, bool with_eyes);
// The rig template instantiated as `name` under `parent`, dressed and playing `label` of the pet clip;
// nullptr (logged) when the template is missing.
Node* AddPet(Node& parent, const std::string& name, const std::string& label, bool with_eyes);
// Screens fade rather than cut: the presentation's see-through-ness (a CanvasGroup, added when missing).
constexpr float kFadeIn_sec = 0.25f, kFadeOut_sec = 0.2f;
void SetAlpha(Node& node, float alpha);
// The template instantiated as the last child of area_ending and covering the canvas; nullptr (logged)
// without an area or the template.
Node* Place(Node* area_ending, const std::string& template_path);
// The presentation T placed from its template (T added when the template lacks it).
template <typename T>
T* Create(Node* area_ending, const std::string& template_path) {
    Node* n = Place(area_ending, template_path);
    if (!n) return nullptr;
    T* view = n->GetComponent<T>();
    return view ? view : n->AddComponent<T>();
}
}  // namespace EndingArea

}  // namespace wobble
