/*
 * Shared building blocks for the ending presentations. Place instantiates a template under the
 * ending area and fits it to the canvas, while AddPet builds a chick from the rig template and
 * dresses it through DressPet. Nothing is kept between calls; the nodes hold all the state.
 */
#include "progression/EndingArea.h"

#include <algorithm>
#include <utility>

#include "platform/Log.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/CanvasGroup.h"
#include "scene/ViewPetCustom.h"

namespace wobble {

void EndingArea::CoverCanvas(Node& node) {
    node.pivot = {0.5f, 0.5f};
    node.scale = {1, 1};
    node.rotation = 0;
    node.stretch = false;
    const Node* parent = node.Parent();
    if (!parent) {
        node.position = {0, 0};
        node.size = {World::kCanvasWidth, World::kCanvasHeight};
        return;
    }
    // The parent can be scrolled and scaled, so its world transform is undone: the world origin
    // becomes the local position, and the canvas size is divided by the parent's scale on each
    // axis. Under a scale of 0.5 the node is made twice the canvas size and so shows at exactly
    // canvas size. A scale of zero counts as 1 to avoid dividing by it.
    const Affine m = parent->WorldMatrix();
    const float sx = std::hypot(m.a, m.c), sy = std::hypot(m.b, m.d);
    node.position = parent->WorldToLocal({0, 0});
    node.size = {World::kCanvasWidth / (sx > 0 ? sx : 1), World::kCanvasHeight / (sy > 0 ? sy : 1)};
}

void EndingArea::DressPet(Node& rig, bool with_eyes) {
    std::pair<const char*, CustomData::CustomType> parts[] = {
        {"body_root/body", CustomData::CustomType::Body},
        {"body_root/head", CustomData::CustomType::Head},
        {"body_root/etc", CustomData::CustomType::Etc},
        {"body_root/face/eye", CustomData::CustomType::Eye}};
    for (const auto& [path, type] : parts) {
        // Without with_eyes the rig's eye node is left untouched. Parts that the rig lacks are
        // passed over silently.
        if (type == CustomData::CustomType::Eye && !with_eyes) continue;
        if (Node* part = rig.Find(path)) ViewPetCustomPart::Ensure(*part, type);
    }
}

Node* EndingArea::AddPet(Node& parent, const std::string& name, const std::string& label, bool with_eyes) {
    auto rig = Templates::Instantiate("Prefabs/Pet/Pet");
    if (!rig) {
        Log::Warn("ending", "no chick rig for " + parent.Path() + "/" + name);
        return nullptr;
    }
    rig->SetName(name);
    auto* clip = rig->AddComponent<ClipPlayer>();
    // An empty label leaves the clip set but not started by this call.
    if (clip->SetClip("Anim/pet") && !label.empty()) clip->Play(label);
    DressPet(*rig, with_eyes);
    return parent.AddChild(std::move(rig));
}

void EndingArea::SetAlpha(Node& node, float alpha) {
    auto* group = node.GetComponent<CanvasGroup>();
    if (!group) group = node.AddComponent<CanvasGroup>();
    // Callers may pass a raw time ratio that overshoots: 1.3 becomes 1 and -0.1 becomes 0.
    group->alpha = std::clamp(alpha, 0.0f, 1.0f);
}

Node* EndingArea::Place(Node* area_ending, const std::string& template_path) {
    if (!area_ending) {
        Log::Warn("ending", "no area_ending for " + template_path);
        return nullptr;
    }
    auto made = Templates::Instantiate(template_path);
    if (!made) return nullptr;
    Node* n = area_ending->AddChild(std::move(made));
    // Must follow AddChild, since the fit is worked out from the parent's transform.
    CoverCanvas(*n);
    return n;
}

}  // namespace wobble
