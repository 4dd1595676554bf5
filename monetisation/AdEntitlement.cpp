/*
 * Keeps the ad removal as a preferences flag behind one shared instance, with an event for
 * changes.
 */
#include "monetisation/AdEntitlement.h"

#include "platform/Log.h"
#include "platform/Services.h"

namespace wobble {

AdEntitlement& AdEntitlement::GetInstance() {
    static AdEntitlement instance;
    return instance;
}

bool AdEntitlement::IsRemoved() const {
    return Services::Prefs().GetInt(kKey, 0) == 1;
}

void AdEntitlement::SetRemoved(bool value) {
    if (value == IsRemoved()) return;
    PreferencesStore& prefs = Services::Prefs();
    prefs.SetInt(kKey, value ? 1 : 0);
    prefs.Flush();
    Log::Info("ads", value ? "ads removed" : "ads are back");
    // Raised after the write, because AdMobManager's listener asks IsRemoved again and must see
    // the new value.
    OnChanged.Invoke();
}

void AdEntitlement::RestoreRemoved(bool value) {
    Services::Prefs().SetInt(kKey, value ? 1 : 0);
}

}  // namespace wobble
