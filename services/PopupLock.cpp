#include "services/PopupLock.h"

#include "economy/EconomyLinks.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"

namespace wobble {

namespace {
Text* TextAt(Node& root, const char* path) {
    Node* n = root.Find(path);
    return n ? n->GetComponent<Text>() : nullptr;
}
}  // namespace

PopupLock* PopupLock::Create() {
    FirebaseAnalyticsManager::Log("PopLock");
    SoundManager::GetInstance().PlaySFX("sound_cannot", 1);
    return PopupManager::GetInstance().Open<PopupLock>(kName);
}

void PopupLock::Register() {
    PopupManager::RegisterPopup<PopupLock>(kName);
    // The economy words its notices in English; each is also a key of the text table, so the player
    // reads it in their language (a message the table lacks shows as it is).
    Links().show_lock_notice = [](const std::string& message) {
        if (PopupLock* notice = Create()) notice->SetText(LocalizingManager::GetStr(message));
    };
}

void PopupLock::SetText(const std::string& text) {
    if (Text* tf = TextAt(*node(), "pop_lock/tf")) tf->text = text;
}

void PopupLock::OnEnableChild() {
    connections_.clear();
    if (Text* label = TextAt(*node(), "pop_lock/btn_ask_done/tf_label"))
        label->text = LocalizingManager::GetStr("common_ok");
    for (const char* path : {"pop_lock/btn_ask_done", "btn_dimmed"}) {
        Node* n = node()->Find(path);
        if (auto* button = n ? n->GetComponent<Button>() : nullptr)
            connections_.emplace_back(button->onClick.Add([this] { Close(); }));
    }
}

void PopupLock::OnDisableChild() {
    connections_.clear();
}

}  // namespace wobble
