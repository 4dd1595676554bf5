#pragma once
// The gem section: the ad gem row and the five gem packs the store sells; a pack's purchase locks the
// pack buttons for 2 s.
#include <string>

#include "monetisation/ShopSlotData.h"

namespace wobble {

class ShopGem : public Component {
public:
    static constexpr double kLock_sec = 2.0;
    static constexpr int kPacks = 5;

    // Fills the rows: the ad row always, each pack only while the store offers it.
    void Build();
    // Starts the store purchase of productType (nothing for an empty one) and locks the pack buttons.
    void Purchase(const std::string& productType);
    void SetPackButtonsInteractable(bool on);

    void OnEnable() override;
    void OnDisable() override;

private:
    ScopedConnection store_;
    ButtonRest rest_;
};

}  // namespace wobble
