#pragma once
// The upgrade screen: one row per upgrade in progress order, revealed as the player progresses, with
// the first-run shop tutorial and the purchase feedback.
#include <functional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class ViewUpgradeSlot;

class PopupUpgrade : public PopupBase {
public:
    static constexpr const char* kName = "PopupUpgrade";
    // Name of the hidden row inside the popup's template that the list is cloned from.
    static constexpr const char* kRowTemplate = "slot_template";
    // Delay before a help popup is made visible.
    static constexpr double kHelpDelay_sec = 0.5;
    // Gold at or above which the level-20 advert is not offered.
    static constexpr double kLv20AdvertGold = 999;

    // The open instance, or nullptr.
    static PopupUpgrade* pop;

    // The game screen enters (true) or leaves (false) its shop HUD mode; the game screen installs it.
    static std::function<void(bool open)> on_shop_hud;
    // Opens help page n (1..3) hidden; nullptr when unavailable. Default: the popup "PopupHelpUpgrade".
    static std::function<PopupBase*(int n)> open_help;
    // Opens the level-20 celebration for a type. Default: the popup "PopupLv20".
    static std::function<PopupBase*(int type)> open_lv20;
    // Opens the level-20 advert. Default: the popup "PopupShopLv20".
    static std::function<PopupBase*()> open_shop_lv20;
    // Tutorial pointers: what ("slot", "slot_lv20", "close", "remove", "ball_fx", "cycle_fx",
    // "shop_closed") and the node pointed at (may be nullptr). The tutorial director installs it.
    static std::function<void(const std::string& what, Node* target)> on_tutorial;

    // Opens the popup through the popup manager and returns it; nullptr when it has no template.
    static PopupUpgrade* Create();
    // Sets the open (or any) popup's list to the stored scroll offset and stops its glide.
    static void ApplySaveScrollY();

    // The base open, then the level-20 advert check.
    void Open() override;
    // Redraws the gold display and every row.
    void Refresh();
    // Shows the not-enough message and shakes the gold display.
    void PlayNotEnough();
    // Celebrates a purchase on this row, with the first-purchase tips.
    void PlayUpgradeComplete(ViewUpgradeSlot& slot);
    // Points at the third row when quality1 is the affordable next step at progress 2.
    void QualityTutorial();
    // Close button, back key and the first rows' pointers for the current progress.
    void InitTutori();
    // Reveals rows by progress: bought ones and the next active, the one after greyed, the rest hidden.
    void UpdateAllSlots();

    // The rows in progress order (empty until the first opening or when the template has no row).
    const std::vector<ViewUpgradeSlot*>& Slots() const { return slots; }
    // The list's vertical scroll offset, 0 at the top.
    float ScrollY() const;
    void SetScrollY(float y);
    bool LockClose() const { return lock_close; }

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void InitSlots();
    void InitShopLv20();
    void OnClickClose();
    void RefreshGold();
    void OnKeyChange();
    void OnNewSlot();
    void ShowMessage(const std::string& resource, bool rise);
    void HelpMark(int mark, int n);
    PopupBase* OpenHelp(int n);
    void Tutorial(const std::string& what, Node* target);

    std::vector<ViewUpgradeSlot*> slots;
    std::vector<NodeHandle> fxMessages;
    bool isSlotInit = false, lock_close = false, isUpgradeBall = false, isUpgradeQuality = false,
         shopLv20Dismissed = false;
    std::vector<ScopedConnection> connections_;
    ScopedConnection lv20_connection_;
    ScopedConnection help_connection_;
    static NodeHandle any_instance_;
};

}  // namespace wobble
