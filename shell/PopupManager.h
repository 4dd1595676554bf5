#pragma once
// The popup registry: every popup is built by name from its template on first use, kept under one
// persistent layer above the scenes and reused from then on.
#include <functional>
#include <map>
#include <string>
#include <type_traits>

#include "platform/scene/Node.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupManager : public Component {
public:
    static constexpr const char* kObjectName = "[PopupManager]";
    static constexpr const char* kTemplate = "Prefabs/Managers/PopupManager";
    static constexpr const char* kPopupFolder = "Prefabs/Popups/";

    // Adds the behaviour of one kind of popup to the root of its freshly built template.
    using Factory = std::function<PopupBase*(Node& root)>;

    // The one manager, created on first use (with its layer under the persistent root) from its
    // template, or as a plain full-screen layer when the template is missing.
    static PopupManager& GetInstance();
    // Frees the layer with every popup at once (tests; not during a frame). Registered classes stay.
    static void Reset();

    // Popups built from the template popup_name get T as their behaviour; a later call replaces it.
    template <typename T>
    static void RegisterPopup(const std::string& popup_name) {
        static_assert(std::is_base_of_v<PopupBase, T>);
        RegisterPopupFactory(popup_name, [](Node& root) -> PopupBase* { return root.AddComponent<T>(); });
    }
    // Same with a factory of one's own; a factory that returns nullptr gets a plain PopupBase (logged).
    static void RegisterPopupFactory(const std::string& popup_name, Factory factory);
    // Templates of this name get a plain PopupBase again (a template that brings its own keeps it).
    static void UnregisterPopup(const std::string& popup_name);

    // The popup's behaviour, made visible (its enable hooks have run) but not brought to the front;
    // built from "Prefabs/Popups/" + popup_name when it was never built or its node was destroyed
    // elsewhere. nullptr (logged) when there is no usable template.
    PopupBase* Get(const std::string& popup_name);
    // Get, then the popup's Open; nullptr when Get has none.
    PopupBase* Open(const std::string& popup_name);
    // Get as a concrete popup class; nullptr when there is none or it has another class.
    template <typename T>
    T* Get(const std::string& popup_name) {
        return dynamic_cast<T*>(Get(popup_name));
    }
    // Open as a concrete popup class; nullptr when there is none or it has another class.
    template <typename T>
    T* Open(const std::string& popup_name) {
        return dynamic_cast<T*>(Open(popup_name));
    }
    // Whether any popup of the registry is visible (prompts wait until none is).
    bool IsOpenedPopup() const;

    ~PopupManager() override;

private:
    PopupBase* Create(const std::string& popup_name);

    std::map<std::string, NodeHandle> popupDict;
};

}  // namespace wobble
