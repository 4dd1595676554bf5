/*
 * Connects the "type" names used in templates to loaders that build the matching component on a
 * node. RegisterSceneWidgets hands each loader to Templates, which passes it the node and the
 * template's fields when it is called. A loader adds the component first and then copies fields
 * into it, so a key that is absent can fall back to the value the new component already holds.
 * Wrongly shaped path lists are reported through the fields object, and loading carries on with
 * whatever was usable.
 */
#include "scene/SceneWidgets.h"

#include <string>
#include <vector>

#include "platform/physics/RigidBody.h"
#include "platform/scene/Template.h"
#include "scene/AnimationEventHandler.h"
#include "scene/AnimatorAutoPlay.h"
#include "scene/AutoScroller.h"
#include "scene/BtnEnable.h"
#include "scene/DestructableRigidBody.h"
#include "scene/EndingPet.h"
#include "scene/GameHud.h"
#include "scene/MovieClipObject.h"
#include "scene/RigidbodyDrag.h"
#include "scene/ToggledObjects.h"
#include "scene/UIBar.h"

namespace wobble {

namespace {

// An absent key is not an error and gives an empty list, while a value that is not a list is
// reported and also gives an empty list. Bad items are reported one by one and skipped, so
// ["../a", 5] yields "../a" and one error.
std::vector<std::string> PathList(TemplateFields& f, const char* key) {
    std::vector<std::string> out;
    const nlohmann::json* raw = f.Raw(key);
    if (!raw) return out;
    if (!raw->is_array()) {
        f.Error(std::string("\"") + key + "\" must be a list of node paths");
        return out;
    }
    for (const auto& item : *raw) {
        if (item.is_string()) {
            out.push_back(item.get<std::string>());
        } else {
            f.Error(std::string("\"") + key + "\" must hold only node paths");
        }
    }
    return out;
}

// {"type": "UIBar", "max": 100, "height": 0 (0 = the node's height)}
void LoadUIBar(Node& n, TemplateFields& f) {
    auto* bar = n.AddComponent<UIBar>();
    // The maximum, the target and the shown value start equal, so a bar from a template begins
    // full until something sets it.
    bar->value_max = bar->value = bar->value_tmp = f.Float("max", 100);
    bar->height_init = f.Float("height", 0);
}

// {"type": "AutoScroller", "distance": 80, "follow": true}
void LoadAutoScroller(Node& n, TemplateFields& f) {
    auto* s = n.AddComponent<AutoScroller>();
    s->distance = f.Float("distance", 80);
    s->isAutoScroll = f.Bool("follow", true);
}

// {"type": "AnimatorAutoPlay", "state": "idle"}
void LoadAutoPlay(Node& n, TemplateFields& f) {
    n.AddComponent<AnimatorAutoPlay>()->state = f.String("state", "");
}

// {"type": "BtnEnable", "enabled": true}
void LoadBtnEnable(Node& n, TemplateFields& f) {
    n.AddComponent<BtnEnable>()->SetEnable(f.Bool("enabled", true));
}

// {"type": "ToggledObjects", "on": ["../panel_a"], "off": ["../panel_b"]}
void LoadToggledObjects(Node& n, TemplateFields& f) {
    auto* t = n.AddComponent<ToggledObjects>();
    // The paths are kept as text and looked up each time the toggle's state is applied, so the
    // nodes they name need not exist yet.
    t->on_paths = PathList(f, "on");
    t->off_paths = PathList(f, "off");
}

// Shared by both drag loaders, which differ in the key that holds the distance. The component's
// current values serve as defaults, so keys left out change nothing.
void ReadDrag(RigidbodyDrag& d, TemplateFields& f, const char* distance_key) {
    d.joint_max_distance_m = f.Float(distance_key, d.joint_max_distance_m);
    d.line_width = f.Float("line_width", d.line_width);
}

// {"type": "RigidbodyDrag", "max_distance_m": 1, "line_width": 2}
void LoadDrag(Node& n, TemplateFields& f) {
    ReadDrag(*n.AddComponent<RigidbodyDrag>(), f, "max_distance_m");
}

// {"type": "RigidbodyDragSpring", "distance_m": 1, "frequency_hz": 1, "damping_ratio": 0.7, "line_width": 2}
void LoadDragSpring(Node& n, TemplateFields& f) {
    auto* d = n.AddComponent<RigidbodyDragSpring>();
    ReadDrag(*d, f, "distance_m");
    d->spring_frequency_hz = f.Float("frequency_hz", d->spring_frequency_hz);
    d->spring_damping_ratio = f.Float("damping_ratio", d->spring_damping_ratio);
}

// {"type": "DestructableRigidBody", "damage": 5, "rand": false, "rand_x": [-50, 70], "rand_y": [-200, 80],
//  "rand_torque": false, "torque": 10, "torque_range": [-5, 5], "max_bounces": 5, "scripted_bounce": false,
//  "bounce_sound": "", "change_pitch": false, "pitch": 1, "destroy_sound": ""}
void LoadDestructable(Node& n, TemplateFields& f) {
    auto* d = n.AddComponent<DestructableRigidBody>();
    d->damage = f.Float("damage", d->damage);
    // The switches fall back to a fixed false, whereas most numbers here fall back to the
    // component's own initial values.
    d->isRand = f.Bool("rand", false);
    // A two-number list is read as a vector whose x is the minimum and y the maximum: [-50, 70]
    // gives randMin_x = -50 and randMax_x = 70.
    const Vec2 rx = f.Vec("rand_x", {d->randMin_x, d->randMax_x});
    const Vec2 ry = f.Vec("rand_y", {d->randMin_y, d->randMax_y});
    d->randMin_x = rx.x, d->randMax_x = rx.y;
    d->randMin_y = ry.x, d->randMax_y = ry.y;
    d->isRandTorque = f.Bool("rand_torque", false);
    d->torque = f.Float("torque", d->torque);
    const Vec2 tr = f.Vec("torque_range", {d->torqueMin, d->torqueMax});
    d->torqueMin = tr.x, d->torqueMax = tr.y;
    d->maxBounces = f.Int("max_bounces", d->maxBounces);
    d->scriptedBounce = f.Bool("scripted_bounce", false);
    d->bounceSound = f.String("bounce_sound", "");
    d->changePitchOnBounce = f.Bool("change_pitch", false);
    d->dialoguePitch = f.Float("pitch", d->dialoguePitch);
    d->destroySound = f.String("destroy_sound", "");
}

// Loader for components without template fields. The unused second parameter keeps the signature
// the same as the other loaders', so both kinds can be registered alike.
template <typename T>
void Plain(Node& n, TemplateFields&) {
    n.AddComponent<T>();
}

}  // namespace

// The strings are the names templates refer to, so changing one means changing the templates that
// use it.
void RegisterSceneWidgets() {
    RegisterPhysicsComponents();
    Templates::RegisterComponent("GameHud", Plain<GameHud>);
    Templates::RegisterComponent("UIBar", LoadUIBar);
    Templates::RegisterComponent("ScrollRectHandler", Plain<ScrollRectHandler>);
    Templates::RegisterComponent("AutoScroller", LoadAutoScroller);
    Templates::RegisterComponent("MovieClipObject", Plain<MovieClipObject>);
    Templates::RegisterComponent("AnimationEventHandler", Plain<AnimationEventHandler>);
    Templates::RegisterComponent("AnimatorAutoPlay", LoadAutoPlay);
    Templates::RegisterComponent("EndingPet", Plain<EndingPet>);
    Templates::RegisterComponent("BtnEnable", LoadBtnEnable);
    Templates::RegisterComponent("ToggledObjects", LoadToggledObjects);
    Templates::RegisterComponent("RigidbodyDrag", LoadDrag);
    Templates::RegisterComponent("RigidbodyDragSpring", LoadDragSpring);
    Templates::RegisterComponent("DestructableRigidBody", LoadDestructable);
}

}  // namespace wobble
