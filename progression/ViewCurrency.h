#pragma once
// Small currency and level displays placed inside popups. They mirror the wallet, the production texts
// of the game HUD and the upgrade progress; the gold, gem and key displays are where reward icons land.
#include "platform/Event.h"
#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"

namespace wobble {

class Text;
class Button;

// The world position of the centre of a node's rectangle; {0, 0} for nullptr.
Vec2 RectCentreWorld(const Node* node);

// Gold, gold sub-text and per-second texts copied from the game HUD, plus a mini purchase button.
// Children: "tf_gold", "tf_gold_sub", "tf_sec_value2", "btn_purchase_mini" (each optional).
class ViewGold : public Component {
public:
    // Hides the purchase button while sec1 is still at level 0; otherwise leaves it as authored.
    void Refresh();
    // The purchase button's node, or nullptr when the display has none.
    Node* PurchaseButton();
    // Where gold icons land: the centre of this display's rectangle, in world coordinates.
    Vec2 GetGoldDestinationPosition() const;
    // Where per-second icons land: the centre of "tf_sec_value2" (the display's centre without it).
    Vec2 GetSecDestinationPosition();
    // Opens the purchase popup.
    void OnBtnPurchase();

    // Starts listening to presses on the purchase button.
    void OnEnable() override;
    // Stops listening to the purchase button.
    void OnDisable() override;
    bool WantsUpdate() const override { return true; }
    // Copies the HUD's texts when a game HUD exists; keeps the last texts otherwise.
    void Update(float dt_sec) override;

private:
    void LookUp();

    bool looked_up = false;
    Text* tf_gold = nullptr;
    Text* tf_gold_sub = nullptr;
    Text* tf_sec_value2 = nullptr;
    Node* purchaseBtn = nullptr;
    Button* btn = nullptr;
    ScopedConnection purchasePressEntry;
};

// A wallet count in its "tf_key" text; all children stay hidden until the stage unlocks the currency.
class ViewCount : public Component {
public:
    // Shows or hides the children by stage and writes the count.
    void Refresh();
    // Refreshes and follows the wallet's changes of that currency while visible.
    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual bool Unlocked() const = 0;
    virtual int Count() const = 0;
    virtual Event<>& Changed() const = 0;

private:
    Text* tf_key = nullptr;
    bool looked_up = false;
    ScopedConnection change;
};

// The gem count, shown from stage 2 on.
class ViewGem : public ViewCount {
public:
    // Where gem icons land: the centre of this display's rectangle, in world coordinates.
    Vec2 GetGemDestinationPosition() const { return RectCentreWorld(node()); }

protected:
    bool Unlocked() const override;
    int Count() const override;
    Event<>& Changed() const override;
};

// The key count, shown when the stage is above 3.
class ViewKey : public ViewCount {
public:
    // Where key icons land: the centre of this display's rectangle, in world coordinates.
    Vec2 GetKeyDestinationPosition() const { return RectCentreWorld(node()); }

protected:
    bool Unlocked() const override;
    int Count() const override;
    Event<>& Changed() const override;
};

// The player level ("tf_star"): the upgrade progress, never below 0.
class ViewLevel : public Component {
public:
    // Writes the current progress into the text.
    void Refresh();
    // Refreshes and follows upgrade changes while visible.
    void OnEnable() override;
    void OnDisable() override;

private:
    Text* tf_star = nullptr;
    bool looked_up = false;
    ScopedConnection change;
};

}  // namespace wobble
