#pragma once
// Pictures of the pet that follow its look and name.
#include "platform/Event.h"
#include "platform/scene/Node.h"
#include "scene/CustomData.h"

namespace wobble {

// On a part node whose children are the variants ("head1", "head2", ...): shows the chosen one.
class ViewPetCustomPart : public Component {
public:
    CustomData::CustomType type = CustomData::CustomType::Head;

    // The view on target (added when missing) for that part, refreshed when target is active.
    static ViewPetCustomPart* Ensure(Node& target, CustomData::CustomType type);
    static const char* Prefix(CustomData::CustomType type);
    void OnEnable() override;
    void OnDisable() override;
    void UpdateCustom();

private:
    ScopedConnection on_change_;
};

// A text that shows the pet's name each time it becomes visible.
class ViewPetName : public Component {
public:
    void OnEnable() override;
};

void RegisterPetViews();

}  // namespace wobble
