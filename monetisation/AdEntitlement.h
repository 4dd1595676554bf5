#pragma once
// The ads-removed entitlement: a bought ad removal switches off banners, interstitials and opening ads
// (rewarded ads stay). The flag lives only in the store ("ad_removed" == 1) and is read every time.
#include "platform/Event.h"

namespace wobble {

class AdEntitlement {
public:
    static constexpr const char* kKey = "ad_removed";

    static AdEntitlement& GetInstance();

    // Whether the player owns the ad removal.
    bool IsRemoved() const;
    // The purchase grant's switch: writes and saves the flag and raises OnChanged; the same value again
    // does nothing.
    void SetRemoved(bool value);
    // Writes the flag only (no save, no event): the full reset carries an owned removal across the wipe.
    void RestoreRemoved(bool value);

    // Raised after SetRemoved changed the flag.
    Event<> OnChanged;

private:
    AdEntitlement() = default;
};

}  // namespace wobble
