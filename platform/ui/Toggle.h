#pragma once
// On/off switches (check boxes, tabs, radio rows) and the group that keeps at most one of them on.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Input.h"
#include "platform/scene/Node.h"

namespace wobble {

class ToggleGroup;

class Toggle : public Component, public PointerHandler {
public:
    // Taps are ignored while false; setting from code still works.
    bool interactable = true;
    // Path below this node of the mark shown while on.
    std::string graphic_path = "checkmark";
    // Path of the group's node relative to this node's parent; empty: the nearest ToggleGroup above.
    std::string group_path;

    // Raised with the new state whenever it changes, by a tap, from code or by the group.
    Event<bool> onValueChanged;

    // The current state, as the checkmark shows it.
    bool isOn() const { return is_on_; }
    // Sets the state; in a group that needs one toggle on, the last one on refuses to go off, and
    // turning one on turns the others off (they notify first). notify=false changes it silently.
    // A toggle turned on while its group is not live yet wins over the others once the group is.
    void SetIsOn(bool on, bool notify = true);
    // The group this toggle belongs to while it is live, or nullptr.
    ToggleGroup* Group();
    // Puts the toggle in a group from code (nullptr: none), overriding group_path.
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEvent&) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Join(ToggleGroup* group);
    void Leave();
    void ShowGraphic();
    // Whether a sibling of the same group is on but has not joined yet.
    bool SiblingOnTheWay() const;

    bool is_on_ = false;
    // When it was last turned on, counted over all toggles: the latest wins when a group settles.
    std::uint64_t on_serial_ = 0;
    ToggleGroup* group_ = nullptr;
    bool group_set_by_code_ = false;
    ToggleGroup* code_group_ = nullptr;  // valid while code_group_node_ resolves
    NodeHandle code_group_node_;
    bool warned_missing_ = false;
};

class ToggleGroup : public Component {
public:
    // Lets the group have no toggle on; otherwise exactly one stays on.
    bool allow_switch_off = false;

    // Whether one of its live toggles is on.
    bool AnyTogglesOn() const;
    // The toggle that is on, or nullptr.
    Toggle* ActiveToggle() const;
    // The live toggles in the group, in the order they joined.
    const std::vector<Toggle*>& Toggles() const { return toggles_; }

    void OnEnable() override;
    void OnDestroy() override;

private:
    friend class Toggle;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    // Whether the group currently enforces its rule (a disabled group leaves its toggles free).
    bool Enforces() const { return IsActiveAndEnabled(); }
    void TurnOthersOff(Toggle* keep);
    // The toggle turned on most recently, or nullptr when none is on.
    Toggle* LatestOn() const;

    std::vector<Toggle*> toggles_;
};

// Makes "Toggle" (fields: is_on, interactable, graphic, group) and "ToggleGroup" (field:
// allow_switch_off) usable in templates.
void RegisterToggleComponents();

}  // namespace wobble
