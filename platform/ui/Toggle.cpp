#include "platform/ui/Toggle.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/scene/Template.h"
#include "platform/ui/CanvasGroup.h"

namespace wobble {

// ---- Toggle ----

ToggleGroup* Toggle::Group() {
    if (group_ || !IsActiveAndEnabled()) return group_;
    ToggleGroup* found = nullptr;
    if (group_set_by_code_) {
        if (code_group_node_.Alive()) found = code_group_;
    } else if (Node* parent = node()->Parent()) {
        if (group_path.empty()) {
            found = parent->GetComponentInParent<ToggleGroup>();
        } else {
            Node* n = parent->Find(group_path);
            found = n ? n->GetComponent<ToggleGroup>() : nullptr;
            if (!found && !warned_missing_) {
                warned_missing_ = true;
                Log::Warn("ui", "Toggle " + node()->Path() + ": no ToggleGroup at \"" + group_path +
                                    "\"; it works on its own");
            }
        }
    }
    // Not found now may be found later: the group can be added after its toggles.
    if (found) Join(found);
    return group_;
}

void Toggle::SetGroup(ToggleGroup* group) {
    Leave();
    group_set_by_code_ = true;
    code_group_ = group;
    code_group_node_ = group ? group->handle() : NodeHandle();
    Group();
}

void Toggle::Join(ToggleGroup* group) {
    group_ = group;
    group->Register(this);
}

void Toggle::Leave() {
    if (group_) group_->Unregister(this);
    group_ = nullptr;
}

void Toggle::SetIsOn(bool on, bool notify) {
    if (on == is_on_) return;
    ToggleGroup* g = Group();
    const bool enforced = g && g->Enforces();
    if (!on && enforced && !g->allow_switch_off) {
        const auto& all = g->toggles_;
        const bool other_on =
            std::any_of(all.begin(), all.end(), [&](Toggle* t) { return t != this && t->is_on_; });
        if (!other_on) return;
    }
    is_on_ = on;
    if (on) {
        static std::uint64_t serial = 0;
        on_serial_ = ++serial;
    }
    ShowGraphic();
    if (on && enforced) g->TurnOthersOff(this);
    if (notify) onValueChanged.Invoke(is_on_);
}

bool Toggle::SiblingOnTheWay() const {
    // Siblings join in turn as their parent becomes visible: one that is on and not yet live will
    // join within this same pass, so the group need not pick a stand-in.
    const Node* parent = node()->Parent();
    if (!parent || group_set_by_code_) return false;
    for (std::size_t i = 0; i < parent->ChildCount(); ++i) {
        const Node* sibling = parent->Child(i);
        const Toggle* t = sibling->GetComponent<Toggle>();
        if (t && t != this && t->is_on_ && !t->group_ && t->Enabled() && sibling->ActiveSelf() &&
            !t->group_set_by_code_ && t->group_path == group_path)
            return true;
    }
    return false;
}

void Toggle::OnPointerClick(PointerEvent&) {
    if (!interactable || !IsActiveAndEnabled() || !CanvasGroup::InteractableAt(*node())) return;
    // In a group that needs one on, tapping the one that is on leaves it on (SetIsOn refuses).
    SetIsOn(!is_on_);
}

void Toggle::OnEnable() {
    ShowGraphic();
    Group();
}

void Toggle::OnDisable() {
    Leave();
}

void Toggle::ShowGraphic() {
    if (graphic_path.empty()) return;  // Find("") is the toggle itself
    if (Node* g = node()->Find(graphic_path)) g->SetActive(is_on_);
}

// ---- ToggleGroup ----

bool ToggleGroup::AnyTogglesOn() const {
    return ActiveToggle() != nullptr;
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* t : toggles_)
        if (t->is_on_) return t;
    return nullptr;
}

Toggle* ToggleGroup::LatestOn() const {
    Toggle* latest = nullptr;
    for (Toggle* t : toggles_)
        if (t->is_on_ && (!latest || t->on_serial_ > latest->on_serial_)) latest = t;
    return latest;
}

void ToggleGroup::Register(Toggle* t) {
    if (std::find(toggles_.begin(), toggles_.end(), t) != toggles_.end()) return;
    toggles_.push_back(t);
    if (!Enforces()) return;
    // Of the toggles on, the one turned on last wins, like the last one tapped: a toggle set on while
    // the group was not live yet beats one left on from before.
    if (t->is_on_) {
        TurnOthersOff(LatestOn());
    } else if (!allow_switch_off && !AnyTogglesOn() && !t->SiblingOnTheWay()) {
        t->SetIsOn(true);
        t->on_serial_ = 0;  // a stand-in until one is really chosen: any toggle set on beats it
    }
}

void ToggleGroup::Unregister(Toggle* t) {
    std::erase(toggles_, t);
}

void ToggleGroup::TurnOthersOff(Toggle* keep) {
    // A handler may hide or add toggles while this runs: walk a copy, skip those that left.
    const std::vector<Toggle*> snapshot = toggles_;
    for (Toggle* t : snapshot) {
        if (t == keep || !t->is_on_) continue;
        if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) continue;
        t->SetIsOn(false);
    }
}

void ToggleGroup::OnEnable() {
    // Toggles may have joined while the group was off (or before it was live); settle them now, the
    // one turned on last winning as it does when they join a live group.
    if (Toggle* latest = LatestOn()) {
        TurnOthersOff(latest);
        return;
    }
    if (!allow_switch_off && !toggles_.empty()) {
        toggles_.front()->SetIsOn(true);
        toggles_.front()->on_serial_ = 0;
    }
}

void ToggleGroup::OnDestroy() {
    for (Toggle* t : toggles_) t->group_ = nullptr;
    toggles_.clear();
}

// ---- templates ----

namespace {

void LoadToggle(Node& n, TemplateFields& f) {
    auto* t = n.AddComponent<Toggle>();
    t->interactable = f.Bool("interactable", true);
    t->graphic_path = f.String("graphic", t->graphic_path);
    t->group_path = f.String("group", "");
    t->SetIsOn(f.Bool("is_on", false), false);
}

void LoadToggleGroup(Node& n, TemplateFields& f) {
    auto* g = n.AddComponent<ToggleGroup>();
    g->allow_switch_off = f.Bool("allow_switch_off", false);
}

}  // namespace

void RegisterToggleComponents() {
    Templates::RegisterComponent("Toggle", LoadToggle);
    Templates::RegisterComponent("ToggleGroup", LoadToggleGroup);
}

}  // namespace wobble
