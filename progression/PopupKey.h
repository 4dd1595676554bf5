#pragma once
// The key shop: the super upgrades paid in keys, and the way into the player escape with what it would
// pay now.
#include <vector>

#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class SlotShopKey;

class PopupKey : public PopupBase {
public:
    static constexpr const char* kName = "PopupKey";
    // The rows in their order: super_agg, super_factory, super_sale, super_ball, super_premium.
    static const std::vector<int>& AR_TYPE_SUPER();
    static constexpr float kRowHeight = 120, kRowGap = 8, kFirstRowY = 192;

    static PopupKey* Create();
    static void Register();

    // The keys the escape slot advertises: the larger of now and at progress 20.
    static int EscapeRewardShown();
    const std::vector<SlotShopKey*>& Rows() const { return ar_slot; }
    // The escape slot's button: the lock notice below progress 20, else the escape popup.
    void OnClickEscape();
    // The shake of the key display and the not-enough message.
    void OnNotEnoughKey();

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void InitSlots();

    std::vector<SlotShopKey*> ar_slot;
    bool isSlotInit = false;
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
