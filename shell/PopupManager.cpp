/*
 * Builds popups on demand and finds them again by name. Open goes through Get, which reactivates a
 * node that is still alive or falls through to Create, and then calls the popup's own Open. The
 * layer node owns the popups while the map holds only handles, so a popup destroyed elsewhere
 * shows up as a dead handle. Factories live outside the manager and can be registered before it
 * exists.
 */
#include "shell/PopupManager.h"

#include "platform/Log.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"

namespace wobble {

namespace {

PopupManager* instance = nullptr;

// Built at first use, so registrations made during static initialisation find it ready.
std::map<std::string, PopupManager::Factory>& Factories() {
    static std::map<std::string, PopupManager::Factory> factories;
    return factories;
}

}  // namespace

PopupManager& PopupManager::GetInstance() {
    if (instance && instance->node() && !instance->node()->IsDestroyed()) return *instance;
    std::unique_ptr<Node> layer = Templates::Instantiate(kTemplate);
    if (!layer) {
        Log::Warn("popup", std::string("no usable template \"") + kTemplate +
                               "\"; popups go on a plain full-screen layer");
        layer = std::make_unique<Node>();
        layer->stretch = true;
    }
    layer->SetName(kObjectName);
    if (layer->size == Vec2{}) layer->size = {World::kCanvasWidth, World::kCanvasHeight};
    // Taken while layer still owns the node; the move below empties it.
    PopupManager* manager = layer->AddComponent<PopupManager>();
    World::Get().PersistentRoot().AddChild(std::move(layer));
    instance = manager;
    return *manager;
}

void PopupManager::Reset() {
    if (!instance) return;
    Node* n = instance->node();
    instance = nullptr;
    if (n && n->Parent()) {
        std::unique_ptr<Node> freed = n->Detach();
    }
}

PopupManager::~PopupManager() {
    if (instance == this) instance = nullptr;
}

void PopupManager::RegisterPopupFactory(const std::string& popup_name, Factory factory) {
    Factories()[popup_name] = std::move(factory);
}

void PopupManager::UnregisterPopup(const std::string& popup_name) {
    Factories().erase(popup_name);
}

PopupBase* PopupManager::Get(const std::string& popup_name) {
    if (auto it = popupDict.find(popup_name); it != popupDict.end()) {
        if (Node* n = it->second.Get()) {
            n->SetActive(true);
            if (auto* popup = n->GetComponent<PopupBase>()) return popup;
        }
        Log::Info("popup", "\"" + popup_name + "\" was destroyed elsewhere; building it again");
        popupDict.erase(it);
    }
    return Create(popup_name);
}

PopupBase* PopupManager::Create(const std::string& popup_name) {
    std::unique_ptr<Node> root = Templates::Instantiate(kPopupFolder + popup_name);
    if (!root) {
        Log::Warn("popup", "no usable template for popup \"" + popup_name + "\"; nothing opened");
        return nullptr;
    }
    root->SetName(popup_name);
    // A behaviour that comes with the template wins; the registered factory is asked only when
    // there is none.
    PopupBase* popup = root->GetComponent<PopupBase>();
    if (!popup) {
        if (auto f = Factories().find(popup_name); f != Factories().end() && f->second) {
            popup = f->second(*root);
            if (!popup)
                Log::Warn("popup", "the class registered for \"" + popup_name +
                                       "\" made nothing; using a plain popup");
        }
    }
    // Reached with no factory, an empty one or one that returned nullptr, so popup is set from
    // here on.
    if (!popup) popup = root->AddComponent<PopupBase>();
    // Joining the live layer is what makes it visible and runs its enable hooks.
    Node* n = node()->AddChild(std::move(root));
    n->SetActive(true);
    // Recorded after the enable hooks ran, so IsOpenedPopup called from a first-time hook does not
    // count this popup yet.
    popupDict[popup_name] = n->Handle();
    return popup;
}

PopupBase* PopupManager::Open(const std::string& popup_name) {
    PopupBase* popup = Get(popup_name);
    if (popup) popup->Open();
    return popup;
}

bool PopupManager::IsOpenedPopup() const {
    for (const auto& [name, handle] : popupDict) {
        // A popup in a hidden layer does not count, nor does one still fading out, as Close
        // deactivates its node at once.
        if (Node* n = handle.Get(); n && n->ActiveInHierarchy()) return true;
    }
    return false;
}

}  // namespace wobble
