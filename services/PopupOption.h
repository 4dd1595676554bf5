#pragma once
// The options popup: the sound, music, vibration and reminder switches, the language picker, the game's
// pages, the coupon entry and the full reset. OptionButton opens it from the game screen.
#include <functional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupOption : public PopupBase {
public:
    static constexpr const char* kName = "PopupOption";
    // Grey of a switch that is off (every graphic under it; alpha kept).
    static constexpr float kGrey = 0.45f;

    // One on/off switch of the panel: its button under "pop_option" and the saved value it shows.
    struct Switch {
        const char* button;
        bool (*is_on)();
        void (*set_on)(bool on);
    };
    // Sound (the mute option), music ("BGM") and vibration ("VIBRATION"); reminders are asked for below.
    static const std::vector<Switch>& Switches();

    // Opens the popup and logs "game-option"; nullptr when its template is missing.
    static PopupOption* Create();
    // Makes the registry build this class for "PopupOption" and the game screen's button open it.
    static void Register();

    // The shop's bonus section is not built yet. When it is, it sets this hook to take over
    // "pop_option/shop_bonus": its coupon entry calls OnClickCoupon and closing its reminder popup calls
    // Refresh. Until then the section's coupon button is bound here.
    static std::function<void(PopupOption& popup, Node& shop_bonus)> attach_shop_bonus;

    // Draws every switch as it is saved and applies the mute option to the sounds.
    void Refresh();
    // Flips the switch whose button is at this path under "pop_option".
    void OnClickSwitch(const Switch& s);
    // Reminders: on → off at once; off → the permission question, refreshed when it is answered.
    void OnClickNotifi();
    // The language picker over a hidden options popup; a choice reloads the title in that language.
    void OnClickLocal();
    // The coupon popup over a hidden options popup, which comes back when the coupon popup closes.
    void OnClickCoupon();
    // The reset dialog over this popup; a completed reset leaves for the title screen.
    void OnClickReset();
    // Opens a link of the panel in the system browser, logging event when there is one.
    static void OpenLink(const std::string& url, const char* event);

    // Grey (kGrey) on every image and text under node, or back to the colours they had before; alpha kept.
    static void SetGrey(Node& node, bool grey);

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    // Another popup opened from this one (hidden meanwhile when hide); when it closes, back decides.
    void HandOver(PopupBase* other, bool hide, std::function<void(PopupOption&, PopupBase& closed)> back);
    void ShowLanguageName();

    std::vector<ScopedConnection> connections_;
    // Outlives the hidden state: the popup that took over from this one.
    ScopedConnection handed_over_;
    bool requesting_ = false;
};

// On the game screen's options button: shown from stage 2 on; opens the options while the pet is idle.
class OptionButton : public Component {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    ScopedConnection click_;
};

}  // namespace wobble
