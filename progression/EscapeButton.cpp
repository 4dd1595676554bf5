/*
 * Sells the escape: shows its price when enabled, and on a click either buys the key upgrade and
 * starts the escape, or signals a refusal.
 */
#include "progression/EscapeButton.h"

#include "economy/StringUtil.h"
#include "economy/UpgradeManager.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progression/ViewUpgradeSlot.h"
#include "scene/SceneGame.h"
#include "services/SoundManager.h"
#include "tutorial/TutoriHand.h"

namespace wobble {

void EscapeButton::OnEnable() {
    // Level 0 is used for the price because the escape can only be bought from this button while
    // the key upgrade has no level yet.
    if (Node* tf = node()->Find("tf_pay"))
        if (auto* t = tf->GetComponent<Text>())
            t->text = StringUtil::NumToLongString(UpgradeManager::GetPay(UpgradeManager::kKey, 0));
    if (auto* b = node()->GetComponent<Button>())
        click_ = b->onClick.Add([h = handle()] {
            if (auto* e = Resolve<EscapeButton>(h)) e->OnClick();
        });
}

void EscapeButton::OnDisable() {
    click_.Disconnect();
}

void EscapeButton::OnClick() {
    SceneGame* scene = SceneGame::GetInstance();
    // Clicks are ignored while another sequence holds the game state.
    if (!scene || scene->State() != GameState::NONE) return;
    TutoriHand::GetInstance().OnEscapeDown();
    SoundManager& sound = SoundManager::GetInstance();
    // The level is tested first, so Upgrade is not attempted once the key is owned.
    if (UpgradeManager::GetLevel(UpgradeManager::kKey) > 0 || !UpgradeManager::Upgrade(UpgradeManager::kKey)) {
        sound.PlaySFX("sound_cannot");
        // The shake runs slightly later through a handle, since the button's node may be gone by
        // then.
        NodeTimers::After(handle(), 0.01, [h = handle()] { ViewUpgradeSlot::ShakeX(h.Get()); });
        scene->PlayNotEnough();
        return;
    }
    sound.PlaySFX("sound_cash");
    // Hidden before the escape starts, so it cannot be tapped again during it.
    node()->SetActive(false);
    scene->PlayEscape();
}

}  // namespace wobble
