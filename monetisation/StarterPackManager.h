#pragma once
// Whether the one-time starter pack has been bought.
#include "platform/Event.h"

namespace wobble {

class StarterPackManager {
public:
    static constexpr const char* kKey = "StarterPackManager.has_starter_pack";
    // True until the starter pack has been granted.
    static bool CanPurchase();
    // Writes the mark and saves it (inside a batch: with the batch). The grant raises OnChange once saved.
    static void PurchaseComplete();
    static Event<>& OnChange();
};

}  // namespace wobble
