#pragma once
// The language picker: twelve buttons, each storing its language and closing.
#include <string>

#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupLocal : public PopupBase {
public:
    // Opens the picker through the popup registry; nullptr when its template is missing.
    static PopupLocal* Create();
    // Makes the registry build this class for "PopupLocal".
    static void Register();

    // Whether a language was chosen before the picker closed.
    bool picked = false;

    // The picker's buttons and the codes they store, in layout order.
    struct Choice {
        const char* button;
        const char* code;
    };
    static const Choice kChoices[12];

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void Pick(const std::string& code);
    std::vector<ScopedConnection> connections_;
};

// On an element whose children are language variants ("@title_en", "@title_ja", ...): shows the one for
// the current language, or the English one.
class LocalizingObject : public Component {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Language code of a variant child's name, or "" when the name is not a variant.
    static std::string VariantCode(const std::string& child_name);

private:
    void Show();
    std::vector<std::pair<std::string, NodeHandle>> dict;
    ScopedConnection on_change_;
};

}  // namespace wobble
