/*
 * Lets the player pick a language and keeps language-dependent artwork in step with it. PopupLocal
 * labels and binds one button per entry of kChoices, and Pick applies the code, stores it and
 * closes. LocalizingObject gathers its variant children once in Awake, then shows the fitting one
 * on each enable and whenever LocalizingManager reports a change.
 */
#include "services/PopupLocal.h"

#include <algorithm>
#include <cctype>

#include "economy/GameData.h"
#include "platform/scene/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/LocalizingManager.h"
#include "shell/PopupManager.h"

namespace wobble {

// The code also forms the text key of the button's label, "language_" + code. It cannot be derived
// from the button name: "btn_cn" stands for "zh-cn".
const PopupLocal::Choice PopupLocal::kChoices[12] = {
    {"btn_en", "en"}, {"btn_es", "es"},    {"btn_pt", "pt"}, {"btn_ko", "ko"},
    {"btn_ja", "ja"}, {"btn_cn", "zh-cn"}, {"btn_fr", "fr"}, {"btn_ru", "ru"},
    {"btn_th", "th"}, {"btn_pl", "pl"},    {"btn_id", "id"}, {"btn_gr", "gr"},
};

PopupLocal* PopupLocal::Create() {
    return PopupManager::GetInstance().Open<PopupLocal>("PopupLocal");
}

void PopupLocal::Register() {
    PopupManager::RegisterPopup<PopupLocal>("PopupLocal");
    Templates::RegisterComponent("LocalizingObject",
                                 [](Node& n, TemplateFields&) { n.AddComponent<LocalizingObject>(); });
}

void PopupLocal::OnEnableChild() {
    // A value left from an earlier showing would make PopupOption reload the title after a plain
    // close.
    picked = false;
    connections_.clear();
    // Without the panel, bind gets null nodes and skips them, and only the dim around it can still
    // close the picker.
    Node* panel = node()->Find("pop_local");
    auto bind = [&](Node* n, std::function<void()> fn) {
        if (!n) return;
        if (auto* b = n->GetComponent<Button>()) connections_.emplace_back(b->onClick.Add(std::move(fn)));
    };
    for (const Choice& c : kChoices) {
        Node* button = panel ? panel->Find(c.button) : nullptr;
        const std::string code = c.code;
        bind(button, [this, code] { Pick(code); });
        // Each language is named in its own words.
        Node* label_node = button ? button->Find("tf_label") : nullptr;
        if (auto* label = label_node ? label_node->GetComponent<Text>() : nullptr) {
            label->text = LocalizingManager::GetStr("language_" + code);
            label->style.language = code;  // CJK names in their own regional forms
        }
    }
    if (Node* title = panel ? panel->Find("tf_title") : nullptr)
        if (auto* t = title->GetComponent<Text>())
            t->text = LocalizingManager::GetStr("popup_language_title");
    bind(panel ? panel->Find("btn_close") : nullptr, [this] { Close(); });
    bind(node()->Find("btn_dimmed"), [this] { Close(); });
}

void PopupLocal::OnDisableChild() {
    connections_.clear();
}

void PopupLocal::Pick(const std::string& code) {
    LocalizingManager::SetLanguage(code);
    GameData::SetOptionLocalizing(code);
    // Must be set before Close, because PopupOption reads it in its OnClose callback to choose
    // between reloading the title and coming back.
    picked = true;
    Close();
}

// Lowercases the name, requires a leading '@' and then looks for a known suffix at the end.
// "@Title_ZH-CN" becomes "@title_zh-cn" and gives "zh-cn"; "title_en" gives "" for want of the
// '@', and "@title_pl" gives "" because that suffix is not in the table.
std::string LocalizingObject::VariantCode(const std::string& child_name) {
    std::string lower = child_name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower.empty() || lower[0] != '@') return "";
    static const char* kSuffixes[][2] = {{"_zh-cn", "zh-cn"}, {"_en", "en"}, {"_es", "es"},
                                         {"_ko", "ko"},       {"_ja", "ja"}, {"_ru", "ru"},
                                         {"_th", "th"},       {"_fr", "fr"}, {"_pt", "pt"}};
    for (const auto& s : kSuffixes) {
        const std::string suffix = s[0];
        // The length test comes first, as the unsigned subtraction in the comparison would wrap
        // around on a name shorter than the suffix.
        if (lower.size() > suffix.size() &&
            lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
            return s[1];
    }
    return "";
}

void LocalizingObject::Awake() {
    Node& n = *node();
    // Looks at direct children only and keeps handles, so Show can skip a variant that has been
    // destroyed since.
    for (std::size_t i = 0; i < n.ChildCount(); ++i) {
        Node* c = n.Child(i);
        const std::string code = VariantCode(c->Name());
        if (!code.empty()) dict.emplace_back(code, c->Handle());
    }
}

void LocalizingObject::OnEnable() {
    on_change_ = LocalizingManager::OnLanguageChanged.Add([h = handle()] {
        if (Node* n = h.Get())
            if (auto* self = n->GetComponent<LocalizingObject>()) self->Show();
    });
    // Changes are not heard while the object is disabled, so the choice is made afresh on each
    // enable.
    Show();
}

void LocalizingObject::OnDisable() {
    on_change_.Disconnect();
}

// Hides all recorded variants and then activates one, so at most one stays visible. With variants
// "en" and "ja", current language "fr" finds no match and falls back to "en"; if there is no
// English variant either, all remain hidden.
void LocalizingObject::Show() {
    const std::string current = LocalizingManager::GetCurrentLanguage();
    Node* chosen = nullptr;
    Node* english = nullptr;
    for (auto& [code, h] : dict) {
        Node* c = h.Get();
        if (!c) continue;
        c->SetActive(false);
        if (code == current) chosen = c;
        if (code == "en") english = c;
    }
    if (!chosen) chosen = english;
    if (chosen) chosen->SetActive(true);
}

}  // namespace wobble
