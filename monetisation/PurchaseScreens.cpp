/*
 * Connects the purchase code to the store, the templates and the full reset; the cast gives null
 * for any store that is not a SimStore.
 */
#include "monetisation/PurchaseScreens.h"

#include "monetisation/ButtonRestore.h"
#include "monetisation/IAPManager.h"
#include "monetisation/PopupStoreSheet.h"
#include "platform/Services.h"
#include "scene/CustomDataManager.h"

namespace wobble {

void RegisterPurchaseScreens() {
    PopupStoreSheet::Register(dynamic_cast<SimStore*>(&Services::Store()));
    ButtonRestore::Register();
    CustomDataManager::keep_purchases = &IAPManager::KeepAcrossReset;
}

}  // namespace wobble
