#pragma once
// The escape offer: the keys a player escape pays now, with the super-key bonus, and the same escape
// for double keys for 500 gems.
#include <functional>
#include <string>
#include <vector>

#include "economy/UpgradeManager.h"
#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupEscape2 : public PopupBase {
public:
    static constexpr const char* kName = "PopupEscape2";
    static constexpr int kDoublePrice = UpgradeManager::kDoubleEscapeGems;

    // Logs "game-popEscape" and opens the popup; on_complete runs once when the player escapes (single or
    // double). nullptr when the popup cannot open.
    static PopupEscape2* Create(std::function<void()> on_complete);
    static void Register();

    // The texts: the base keys, and the bonus the payout adds with its percentage (empty without one).
    struct Reward {
        std::string key;
        std::string key_buff;
    };
    static Reward RewardAt(int progress);
    void UpdateReward();

    void OnClickClose();
    void OnClickEscape();
    void OnClickDouble();
    // Runs the completion once and closes; nothing without one.
    void Complete();

    std::function<void()> OnEscapeComplete;

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void PlayNotEnoughGem();
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
