/*
 * Keeps the bought mark as an integer preference; a missing or zero value means the pack can still
 * be bought.
 */
#include "monetisation/StarterPackManager.h"

#include "platform/Services.h"

namespace wobble {

bool StarterPackManager::CanPurchase() {
    return Services::Prefs().GetInt(kKey, 0) <= 0;
}

void StarterPackManager::PurchaseComplete() {
    Services::Prefs().SetInt(kKey, 1);
    Services::Prefs().Flush();
}

Event<>& StarterPackManager::OnChange() {
    static Event<> event;
    return event;
}

}  // namespace wobble
