/*
 * Adds touch feedback in two independent ways: a component polls each frame's new touches and
 * vibrates, while the click sounds hang on Button's static press and release hooks.
 */
#include "services/ButtonFeedback.h"

#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "services/HapticManager.h"
#include "services/SoundManager.h"

namespace wobble {

void ButtonHaptic::Create() {
    Node& n = World::Get().Persistent("ButtonHaptic");
    // The check keeps a repeated call from adding a second component, which would play each
    // vibration twice.
    if (!n.GetComponent<ButtonHaptic>()) n.AddComponent<ButtonHaptic>();
}

void ButtonHaptic::Update(float) {
    for (const NodeHandle& h : Input::Get().PressedThisFrame()) {
        // The search starts at the touched node and ends at the nearest button or toggle, even one
        // that cannot be pressed, so a pressable parent does not vibrate for it.
        for (Node* n = h.Get(); n; n = n->Parent()) {
            if (auto* b = n->GetComponent<Button>()) {
                if (b->IsPressable()) HapticManager::Play(HapticManager::Level::Small);
                break;
            }
            if (auto* t = n->GetComponent<Toggle>()) {
                if (t->IsActiveAndEnabled()) HapticManager::Play(HapticManager::Level::Small);
                break;
            }
        }
    }
}

void ButtonSfx::Install() {
    // Clicks carry no vibration of their own: the touch already had one.
    Button::on_any_press = [](Button&) {
        SoundManager::GetInstance().PlaySFX("sound_btn2", VOLUME, false, false, HapticManager::Level::None);
    };
    Button::on_any_release = [](Button&) {
        SoundManager::GetInstance().PlaySFX("sound_btn1", VOLUME, false, false, HapticManager::Level::None);
    };
}

}  // namespace wobble
