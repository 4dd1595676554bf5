#pragma once
// The boost section: gold and income boosts bought with gems, the daily gold gift, and the super key
// upgrade. Its amounts follow the income live.
#include <string>

#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"

namespace wobble {

class ShopBoost : public Component {
public:
    static constexpr int kCanBlastGems = 200, kDoubleGems = 100;
    // Can blast pays three hours of the income.
    static constexpr double kCanBlastSeconds = 3 * 60 * 60;

    // Buys a boost. A gem price that is not covered raises the not-enough-gems event and changes
    // nothing; so does a save that fails. from_local is where the feedback starts on the popup layer.
    // False when nothing was bought.
    static bool Purchase(const std::string& productType, Vec2 from_local = {0, 0});
    // Adds gold, held finite; answers what was really added.
    static double AddGold(double amount);
    // The flying cans and a "+amount" twice its size.
    static void ShowGold(double amount, Vec2 from_local);

    // Writes every row for the income of this moment.
    void Fill();

    void OnEnable() override { Fill(); }
    bool WantsUpdate() const override { return true; }
    void Update(float) override { Fill(); }
};

}  // namespace wobble
