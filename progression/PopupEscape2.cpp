/*
 * Shows what a player escape pays and passes the player's choice on through OnEscapeComplete, a
 * completion that serves once. Create sets it after the popup has opened, both escape buttons
 * check it, and Complete uses it up before closing. The popup does not perform the escape itself:
 * it raises IsDoubleEscape for the double offer and leaves the rest to the completion.
 */
#include "progression/PopupEscape2.h"

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/StringUtil.h"
#include "economy/UpgradeManager.h"
#include "platform/Log.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progression/NotEnoughFx.h"
#include "progression/ViewUpgradeSlot.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/PopupButtons.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"

namespace wobble {

PopupEscape2* PopupEscape2::Create(std::function<void()> on_complete) {
    FirebaseAnalyticsManager::Log("game-popEscape");
    PopupEscape2* popup = PopupManager::GetInstance().Open<PopupEscape2>(kName);
    // Set after opening: showing the popup clears whatever an earlier opening left.
    if (popup) popup->OnEscapeComplete = std::move(on_complete);
    return popup;
}

void PopupEscape2::Register() {
    PopupManager::RegisterPopup<PopupEscape2>(kName);
}

// Works on any progress value without touching the popup. If the base is 20 keys, the payout 23
// and the super-key value 15, key reads "20" and key_buff " + 3(15%)", given plain number
// formatting. With a value of 0 key_buff stays empty, which blanks its text in UpdateReward.
PopupEscape2::Reward PopupEscape2::RewardAt(int progress) {
    Reward r;
    const int base = GoldManager::GetReturnKey(progress);
    r.key = StringUtil::NumToLongString(base);
    const double percent = UpgradeManager::GetSuperValue(
        UpgradeManager::kSuperKey, UpgradeManager::GetLevel(UpgradeManager::kSuperKey));
    // The bonus is what the payout itself adds, so the popup never promises a key it does not pay.
    if (percent != 0) {
        const int bonus = GoldManager::GetTotalKey2(progress) - base;
        r.key_buff = " + " + StringUtil::NumToLongString(bonus) + "(" + StringUtil::NumToLongString(percent) + "%)";
    }
    return r;
}

void PopupEscape2::UpdateReward() {
    const Reward r = RewardAt(UpgradeManager::GetProgress());
    for (auto [path, text] : {std::pair{"pop_helpEscape2/tf_key", &r.key},
                              std::pair{"pop_helpEscape2/tf_key_buff", &r.key_buff}})
        if (Node* n = node()->Find(path))
            if (auto* t = n->GetComponent<Text>()) t->text = *text;
}

void PopupEscape2::OnEnableChild() {
    OnEscapeComplete = nullptr;
    UpdateReward();
    // Drops the bindings of an earlier opening, so one tap does not run a handler twice.
    connections_.clear();
    auto bind = [this](const char* path, void (PopupEscape2::*handler)()) {
        BindPopupButton<PopupEscape2>(*this, path, [handler](PopupEscape2& p) { (p.*handler)(); }, connections_);
    };
    bind("pop_helpEscape2/btn_close", &PopupEscape2::OnClickClose);
    bind("btn_dimmed", &PopupEscape2::OnClickClose);
    bind("pop_helpEscape2/btn_escape", &PopupEscape2::OnClickEscape);
    bind("pop_helpEscape2/btn_bouble", &PopupEscape2::OnClickDouble);
}

void PopupEscape2::OnDisableChild() {
    OnEscapeComplete = nullptr;
    connections_.clear();
}

void PopupEscape2::OnClickClose() {
    FirebaseAnalyticsManager::Log("game-popEscape-cancel");
    Close();
}

void PopupEscape2::OnClickEscape() {
    // Once the completion is used up, a second tap ends here, before anything is logged or
    // started.
    if (!OnEscapeComplete || !UpgradeManager::CheckEscape()) return;
    FirebaseAnalyticsManager::Log("game-popEscape-escape");
    Complete();
}

void PopupEscape2::OnClickDouble() {
    if (!OnEscapeComplete || !UpgradeManager::CheckEscape()) return;
    // 499 gems are refused with the shake and the message, and the popup stays open; 500 pass.
    if (GoldManager::GetInstance().Gem() < kDoublePrice) return PlayNotEnoughGem();
    // The gems are taken by the escape itself, in the same save as its reset and its keys.
    FirebaseAnalyticsManager::Log("game-popEscape-double");
    // Raised before Complete, so the flag is already set when the completion runs.
    GameData::IsDoubleEscape = true;
    SoundManager::GetInstance().PlaySFX("sound_cash");
    Complete();
}

void PopupEscape2::Complete() {
    if (!OnEscapeComplete) return;
    // The completion is moved out and the member cleared before the call, so a tap or a nested
    // Complete during done() finds nothing to run again. The local copy also keeps the function
    // alive should the popup be disabled meanwhile.
    auto done = std::move(OnEscapeComplete);
    OnEscapeComplete = nullptr;
    done();
    Close();
}

void PopupEscape2::PlayNotEnoughGem() {
    // The shake starts a moment later from a timer, by which time the popup may be gone, so it is
    // resolved again and a missing gem view is skipped.
    NodeTimers::After(handle(), 0.01, [h = handle()] {
        auto* p = Resolve<PopupEscape2>(h);
        if (Node* gem = p ? p->node()->Find("pop_helpEscape2/viewGem") : nullptr) ViewUpgradeSlot::ShakeX(gem);
    });
    SoundManager::GetInstance().PlaySFX("sound_cannot");
    ShowNotEnoughFx(node(), "Prefabs/UI/fx_not_enough_gem");
}

}  // namespace wobble
