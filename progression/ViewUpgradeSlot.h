#pragma once
// One row of the upgrade list: picture, level, value, gain, price button, fill bar, level-20 button
// and the "new" badge of one upgrade type.
#include <vector>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"

namespace wobble {

class Text;
class Button;
class Image;

class ViewUpgradeSlot : public Component {
public:
    // Layout height of every row in the list, canvas units.
    static constexpr float kRowHeight = 173;
    // The picture's delay before the star's grow sound after a first purchase.
    static constexpr double kStarSoundDelay_sec = 1.8222222;
    // Graphics under the picture of a row not reachable yet are darkened to this.
    static constexpr float kGreyPicture = 0.75f;
    // The price button's looks: one the player can buy with, and the same shape greyed (the wallet cannot
    // pay, or the row is the preview of the next upgrade).
    struct BuyLook {
        Color face, lip, price, gain, coin;
    };
    static const BuyLook kBuyAble, kBuyGreyed;

    // Binds the row to an upgrade type and refreshes it; looks its elements up on first use.
    void Init(int type);
    // Redraws level, price, value, gain, fill bar, level-20 button, star and affordability.
    void Refresh();
    // Greys the price button when the wallet cannot pay; only for an enabled row.
    void RefreshAfford();
    // The star's number (the row's position in the list, from 1).
    void SetStarNum(int n);
    // Shows or hides the row, greys a disabled preview row and toggles the new badge.
    void SetListState(bool shown, bool enabled, bool isNew);
    // Shows or hides the pointing hand of the first-run tutorial.
    void SetTutoriHand(bool visible);
    // The picture pops to 1.5 and settles back to 1 over a second, with the grow sound.
    void PlayGrowEffect();
    // Buys one level; a failed purchase shakes the picture and asks the popup for its not-enough feedback.
    void OnClickUpgrade();
    // Takes a due level-20 step and opens its celebration.
    void OnClickLv20();

    // The upgrade type id, -1 before Init.
    int Type() const { return type; }
    // The row's visual root ("slotShop2"), or the row itself when the template has none.
    Node* SlotRoot() const;
    // Whether the row takes purchases (not the greyed preview).
    bool IsBtnEnabled() const { return btnEnabled; }
    // Whether the level-20 button is currently shown.
    bool IsLv20Shown() const;

    // Shakes a node sideways for ten frames and puts it back where it was.
    static void ShakeX(Node* target);

    void OnEnable() override;
    void OnDisable() override;

private:
    void LookUp();
    void ApplyLockedVisual();
    void ApplyBuyLook(const BuyLook& look);
    void SetLv20Shown(bool shown);

    int type = -1;
    bool btnEnabled = true;
    bool looked_up_ = false;
    NodeHandle slot_root, tf_level, tf_pay, tf_value, tf_value_up, tf_num, btn, btn_img, btn_lip, icon_coin,
        btn_lv20, star, slotShop_img, mc_lv20, mc_new, bar, bar_fill, mc_tutori_hand, img_lock, tf_new,
        tf_lv20, tf_mult;
    TimerId starSoundTween = 0;
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
