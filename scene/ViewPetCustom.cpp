/*
 * Keeps pictures of the pet in step with the look and name held by CustomDataManager. A part view
 * listens for look changes only while enabled and refreshes on enabling, which catches up with
 * changes made while it was hidden. The name view has no subscription and reads the name when it
 * is enabled.
 */
#include "scene/ViewPetCustom.h"

#include "platform/scene/Template.h"
#include "platform/ui/Text.h"
#include "scene/CustomDataManager.h"

namespace wobble {

const char* ViewPetCustomPart::Prefix(CustomData::CustomType type) {
    switch (type) {
        case CustomData::CustomType::Head:
            return "head";
        case CustomData::CustomType::Eye:
            return "eye";
        case CustomData::CustomType::Body:
            return "body";
        case CustomData::CustomType::Etc:
            return "etc";
    }
    return "";
}

ViewPetCustomPart* ViewPetCustomPart::Ensure(Node& target, CustomData::CustomType type) {
    auto* view = target.GetComponent<ViewPetCustomPart>();
    if (!view) view = target.AddComponent<ViewPetCustomPart>();
    view->type = type;
    // An inactive target can wait, since OnEnable refreshes the view once it becomes active.
    if (target.ActiveInHierarchy()) view->UpdateCustom();
    return view;
}

void ViewPetCustomPart::OnEnable() {
    // The callback holds a node handle instead of this and looks the component up again, so it
    // does nothing once either is gone.
    on_change_ = CustomDataManager::GetInstance().customData.OnChange.Add([h = handle()] {
        if (Node* n = h.Get())
            if (auto* view = n->GetComponent<ViewPetCustomPart>()) view->UpdateCustom();
    });
    UpdateCustom();
}

void ViewPetCustomPart::OnDisable() {
    on_change_.Disconnect();
}

void ViewPetCustomPart::UpdateCustom() {
    const int value = CustomDataManager::GetInstance().customData.Get(type);
    const std::string prefix = Prefix(type);
    Node& n = *node();
    // Child names count from 1 and the stored value from 0: value 2 shows "head3" and hides the
    // other numbered heads. Children with other names are left alone.
    for (std::size_t i = 0; i <= n.ChildCount(); ++i)
        if (Node* child = n.Find(prefix + std::to_string(i + 1)))
            child->SetActive(static_cast<int>(i) == value);
}

void ViewPetName::OnEnable() {
    if (auto* t = node()->GetComponent<Text>()) t->text = CustomDataManager::GetInstance().PetName();
}

void RegisterPetViews() {
    Templates::RegisterComponent("ViewPetCustomPart", [](Node& n, TemplateFields& f) {
        const std::string part = f.String("part", "head");
        CustomData::CustomType type = CustomData::CustomType::Head;
        if (part == "eye")
            type = CustomData::CustomType::Eye;
        else if (part == "body")
            type = CustomData::CustomType::Body;
        else if (part == "etc")
            type = CustomData::CustomType::Etc;
        else if (part != "head")
            f.Error("\"part\" must be head, eye, body or etc");
        // An unknown part is reported above and still gets a view, as a head.
        n.AddComponent<ViewPetCustomPart>()->type = type;
    });
    Templates::RegisterComponent("ViewPetName",
                                 [](Node& n, TemplateFields&) { n.AddComponent<ViewPetName>(); });
}

}  // namespace wobble
