#pragma once
// The special section: the one-time starter pack, shown while the store sells it.
#include <string>

#include "monetisation/ShopSlotData.h"

namespace wobble {

class ShopSpecial : public Component {
public:
    static constexpr double kLock_sec = 2.0;

    // Whether the store offers the starter pack.
    static bool ShouldShow();
    // Fills the row and turns its button on while the pack can still be bought.
    void Build();
    // Starts the starter pack's purchase while it can be bought; the button then rests for 2 s.
    void Purchase(const std::string& productType);

    void OnEnable() override;
    void OnDisable() override;

private:
    void SetButtonInteractable(bool on);

    ScopedConnection store_, pack_;
    ButtonRest rest_;
};

}  // namespace wobble
