/*
 * Drives two pet popups, one for looks and one for the name. In the first, a toggle's position is
 * its meaning: the child index under "go/tabs" is cast to the part type, and the index under
 * "go/items" is the stored variant, so reordering those children changes what gets saved. Choosing
 * a tab loads its pictures and turns on the saved item, and turning on an item writes it back to
 * CustomDataManager. The second popup saves a changed name and then announces it. Both wire their
 * controls when enabled and drop the connections when disabled.
 */
#include "scene/PopupCustom.h"

#include "platform/Services.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "scene/CustomDataManager.h"
#include "scene/ViewPetCustom.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/LocalizingManager.h"
#include "shell/PopupManager.h"

namespace wobble {

Event<> PopupCustom::OnClose;
std::function<void(const std::string&)> PopupName::on_renamed;

namespace {
// The connection is kept in out, so clearing that vector unhooks the handler. A missing node or
// Button is skipped, which lets a layout leave out a control.
void Bind(std::vector<ScopedConnection>& out, Node* n, std::function<void()> fn) {
    if (!n) return;
    if (auto* b = n->GetComponent<Button>()) out.emplace_back(b->onClick.Add(std::move(fn)));
}
}  // namespace

PopupCustom* PopupCustom::Create() {
    return PopupManager::GetInstance().Open<PopupCustom>("PopupCustom");
}

// Returns the position among all children, counting those without a Toggle, so it matches the
// indices captured in OnEnableChild. The first toggle that is on wins; -1 means none or no group.
int PopupCustom::ActiveIndex(Node* group) {
    if (!group) return -1;
    for (std::size_t i = 0; i < group->ChildCount(); ++i)
        if (auto* t = group->Child(i)->GetComponent<Toggle>(); t && t->isOn()) return static_cast<int>(i);
    return -1;
}

void PopupCustom::Open() {
    PopupBase::Open();
    isOpen = true;
    if (Node* go = node()->Find("go")) {
        // The panel is put at its offset before the tween starts, so it slides in from there to 0
        // with its height unchanged.
        go->position.x = kPanelOffset;
        Tweens::MoveTo(go, {0, go->position.y}, 0.5f, Ease::OutExpo);
    }
}

void PopupCustom::Close() {
    // A second tap during the slide-out stops here, so OnClose is raised once per opening.
    if (!isOpen) return;
    isOpen = false;
    // Listeners hear of the closing before the slide-out, while the popup is still open.
    OnClose.Invoke();
    Node* go = node()->Find("go");
    if (!go) {
        PopupBase::Close();
        return;
    }
    Tweens::MoveTo(go, {kPanelOffset, go->position.y}, 0.1f).OnComplete([h = handle()] {
        // The base version is named explicitly: a plain Close would return at the isOpen check and
        // the popup would never go away.
        if (auto* self = Resolve<PopupCustom>(h)) self->PopupBase::Close();
    });
}

void PopupCustom::OnEnableChild() {
    // Starting from an empty list keeps a repeated enable from hooking the same button twice.
    connections_.clear();
    Node& root = *node();
    const NodeHandle h = handle();
    Bind(connections_, root.Find("go/btn_random"), [h] {
        if (auto* self = Resolve<PopupCustom>(h)) {
            CustomDataManager::GetInstance().customData.RandomData();
            // The toggles still show the old variant after the data is randomised, so the current
            // tab is selected again.
            self->SelectItemForTab();
        }
    });
    for (auto [path, key] : {std::pair<const char*, const char*>{"go/btn_random/tf_label", "create_random"},
                             std::pair<const char*, const char*>{"go/btn_close/tf_label", "common_ok"}}) {
        Node* n = root.Find(path);
        if (auto* t = n ? n->GetComponent<Text>() : nullptr) t->text = LocalizingManager::GetStr(key);
    }
    Bind(connections_, root.Find("go/btn_close"), [h] {
        if (auto* self = Resolve<PopupCustom>(h)) self->Close();
    });
    Bind(connections_, root.Find("btn_bg"), [h] {
        if (auto* self = Resolve<PopupCustom>(h)) self->Close();
    });
    for (const char* group : {"go/tabs", "go/items"}) {
        Node* g = root.Find(group);
        const bool tabs = std::string(group) == "go/tabs";
        for (std::size_t i = 0; g && i < g->ChildCount(); ++i) {
            auto* t = g->Child(i)->GetComponent<Toggle>();
            if (!t) continue;
            const int index = static_cast<int>(i);
            connections_.emplace_back(t->onValueChanged.Add([h, tabs, index](bool on) {
                auto* self = Resolve<PopupCustom>(h);
                // A switch turns one toggle off and another on; reacting to the one turned on
                // handles the change once.
                if (!self || !on) return;
                if (tabs)
                    self->SelectItemForTab();
                else
                    self->OnItemOn(index);
            }));
        }
    }
    // No tab has to change for the panel to fill: the tab already on supplies the first pictures
    // and selection.
    SelectItemForTab();
}

void PopupCustom::OnDisableChild() {
    connections_.clear();
}

void PopupCustom::SelectItemForTab() {
    const int tab = ActiveIndex(node()->Find("go/tabs"));
    Node* items = node()->Find("go/items");
    // With no tab on there is no part type to cast to, so the items keep their present look.
    if (tab < 0 || !items) return;
    // Each item shows the picture of its variant of the tab's part.
    const std::string prefix = ViewPetCustomPart::Prefix(static_cast<CustomData::CustomType>(tab));
    // Picture names count from 1 while stored variants count from 0: the first child, variant 0,
    // gets the suffix "_1".
    for (std::size_t i = 0; i < items->ChildCount(); ++i)
        if (Node* icon = items->Child(i)->Find("img_icon"))
            if (auto* img = icon->GetComponent<Image>())
                img->sprite = "art/pet/icons/" + prefix + "_" + std::to_string(i + 1) + ".svg";
    const int value =
        CustomDataManager::GetInstance().customData.Get(static_cast<CustomData::CustomType>(tab));
    // A stored variant without a matching child leaves the toggles as they are.
    if (value >= 0 && value < static_cast<int>(items->ChildCount()))
        if (auto* t = items->Child(static_cast<std::size_t>(value))->GetComponent<Toggle>()) t->SetIsOn(true);
}

void PopupCustom::OnItemOn(int item) {
    // The item is the toggle that turned on: while the panel opens, the item left on from before (or
    // the template's first) is still on beside it until the group settles.
    const int tab = ActiveIndex(node()->Find("go/tabs"));
    if (tab < 0 || item < 0) return;
    CustomData& data = CustomDataManager::GetInstance().customData;
    const auto type = static_cast<CustomData::CustomType>(tab);
    // Turning on the saved item from SelectItemForTab can end up here too; the comparison keeps
    // that from writing the same value again.
    if (data.Get(type) != item) data.Set(type, item);
}

PopupName* PopupName::Create() {
    FirebaseAnalyticsManager::Log("game-PopName");
    return PopupManager::GetInstance().Open<PopupName>("PopupName");
}

// Fills the field from the saved name at each showing, so text abandoned through the close button
// does not come back.
void PopupName::OnEnableChild() {
    connections_.clear();
    Node& root = *node();
    if (Node* field = root.Find("tf_name"))
        if (auto* f = field->GetComponent<InputField>()) {
            f->characterLimit = kLimit;
            f->SetText(CustomDataManager::GetInstance().PetName());
        }
    auto label = [&](const char* path, const char* key) {
        Node* n = root.Find(path);
        if (auto* t = n ? n->GetComponent<Text>() : nullptr) t->text = LocalizingManager::GetStr(key);
    };
    label("pop_name/tf_title", "create_name_hint");
    label("pop_name/btn_ask_done/tf_label", "common_ok");
    const NodeHandle h = handle();
    Bind(connections_, root.Find("pop_name/btn_ask_done"), [h] {
        if (auto* self = Resolve<PopupName>(h)) self->Confirm();
    });
    // Tapping the dimmed background confirms the name just like the done button; the close button
    // alone leaves without saving.
    Bind(connections_, root.Find("btn_dimmed"), [h] {
        if (auto* self = Resolve<PopupName>(h)) self->Confirm();
    });
    Bind(connections_, root.Find("pop_name/btn_close"), [h] {
        if (auto* self = Resolve<PopupName>(h)) self->Close();
    });
}

void PopupName::OnDisableChild() {
    connections_.clear();
}

void PopupName::Confirm() {
    Node* field = node()->Find("tf_name");
    auto* f = field ? field->GetComponent<InputField>() : nullptr;
    const std::string name = f ? f->text() : std::string();
    // An empty name counts as blank because the loop never runs, and so does one made of spaces. A
    // single other character is enough to pass, and surrounding spaces are kept.
    bool blank = true;
    for (char c : name) blank = blank && c == ' ';
    if (blank) return;  // stays open
    PreferencesStore& prefs = Services::Prefs();
    // An unchanged name skips the saving and the callback but still closes the popup.
    if (name != prefs.GetString("firstName", "")) {
        prefs.SetString("firstName", name);
        CustomDataManager::GetInstance().SetPetName(name);
        prefs.Flush();
        // Called last, so a listener that reads the name back finds it already stored and flushed.
        if (on_renamed) on_renamed(name);
    }
    Close();
}

// The names must match the strings that the two Create functions pass to Open.
void RegisterPetPopups() {
    PopupManager::RegisterPopup<PopupCustom>("PopupCustom");
    PopupManager::RegisterPopup<PopupName>("PopupName");
}

}  // namespace wobble
