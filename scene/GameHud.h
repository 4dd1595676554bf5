#pragma once
// The main screen's display of gold and production. While visible it is the wallet's gold display and
// the upgrade model's production display (the economy links), and it follows their change events.
//
// Elements below its node: "UI" (root) with "ui_left" and "ui_right"; in "ui_right": "viewBG",
// "viewBG_first", "tf_gold", "tf_gold_sub", "tf_gold_short", "tf_sec_value", "icon_coin", "icon_gold";
// "btns_bottom/tf_ball_value" and "btns_bottom/tf_quality_value". Missing ones are skipped.
#include <string>

#include "economy/EconomyLinks.h"
#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class Text;
class Image;

class GameHud : public Component, public GoldHud, public ProductionHud {
public:
    // Where the gold text is parked while the escape hides the display.
    static constexpr float kParkedGoldX = 9999;

    // The visible main display, or nullptr.
    static GameHud* Instance();

    // Raised when the doubled-earnings boost starts or ends; the production lines are refreshed then.
    // The boost itself does not exist yet: whoever builds it raises this.
    static Event<>& BoostChanged();

    // Font size of the large gold text for a text of len 16-bit units: 50 below 15, 45 up to 16, 40 at 17,
    // 36.667 at 18, 25 up to 30, 18.333 from 31.
    static float GoldFontSize(int len);

    // Hides (or shows again) the left group and the gold, as the upgrade screen does while open.
    void SetOverlayHidden(bool hidden);
    // Shows the gold group only when visible and the overlay is not hidden; the per-second background only
    // once sec1 was bought.
    void SetGoldVisible(bool visible) override;

    // One gold number: the long text. The short text joins it only once the long one has this many
    // units (a million and more, where "1.23M" reads faster than the digits) ...
    static constexpr int kShortFromLength = 9;
    // ... and the fraction only while the long text is this short (below a thousand, where a tap's
    // fraction of a coin shows), and not as "0%".
    static constexpr int kFractionUpToLength = 3;
    static bool ShortGoldAddsSomething(const std::string& long_text);
    static bool FractionAddsSomething(const std::string& long_text, const std::string& fraction);
    // The escape's input lock: hiding parks the gold text off screen and hides the whole display; showing
    // brings back the position saved at the first hide. Repeating the current state does nothing.
    void SetEnding2Hidden(bool hidden);
    // The second ending's production mode: only the right group, with fresh gold and production texts.
    void ShowEnding2ProductionHud();
    // Whether the second ending's production mode is on.
    bool IsEnding2ProductionHud() const { return ending2ProductionHud; }
    // Whether the overlay (left group and gold) is hidden.
    bool IsOverlayHidden() const { return overlayHidden; }
    // Sets the large gold text's size for a text of len 16-bit units.
    void ApplyGoldFontSize(int len);
    // Sets the alpha of a text's colour; nullptr is skipped.
    static void SetAlpha(Text* text, float a);
    // Sets the alpha of an image's colour; nullptr is skipped.
    static void SetAlpha(Image* image, float a);

    // ---- the wallet's and the upgrade model's side
    // The large grouped text; its font size follows its length.
    void SetLongGold(const std::string& text) override;
    // The short suffixed text ("1.23K").
    void SetShortGold(const std::string& text) override;
    // The fraction text ("37%").
    void SetGoldFraction(const std::string& text) override;
    // Family 0 quality per can, 1 gold per hit, 2 gold per second; the text goes to the line's own Text or
    // to its child "tf_value".
    void SetProductionLine(int family, bool visible, const std::string& text) override;

    // ---- what other displays copy ("" when the element is missing)
    std::string ShortGoldText() const;
    std::string SecValueText() const;
    std::string GoldSubText() const;
    // The gold text's horizontal position (kParkedGoldX while parked); 0 when missing.
    float GoldTextX() const;

    // Becomes Instance and the economy's display, clears the three flags, shows its groups, refreshes gold
    // and production and follows their change events. The first time it first sets the starting look
    // (gold texts transparent; coin, backgrounds, fraction and the two bottom values hidden).
    void OnEnable() override;
    // Stops following the wallet and the upgrades and leaves the economy links.
    void OnDisable() override;
    void OnDestroy() override;

private:
    Node* Find(const char* path) const;
    Text* TextAt(const char* path) const;
    static void Show(Node* n, bool visible);
    void RefreshAll();
    // Shows the short and fraction texts where they add something to the long one.
    void ShowCaptions();
    // The starting look, set at the first show, when the elements are surely in place.
    void Create();

    bool overlayHidden = false;
    bool ending2Hidden = false;
    bool ending2ProductionHud = false;
    float tfGoldXSaved = 0;
    bool created_ = false;
    bool gold_shown_ = false;

    ScopedConnection on_upgrades_;
    ScopedConnection on_boost_;
};

}  // namespace wobble
