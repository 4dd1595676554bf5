/*
 * Fills the gem section from what the store offers and starts the pack purchases. Build runs on
 * enable and again whenever IAPManager reports a change, so prices and available packs follow the
 * store while the section is enabled. Purchase hands the product id to InAppUtil and rests all the
 * pack buttons together.
 */
#include "monetisation/ShopGem.h"

#include "monetisation/GemSlot.h"
#include "monetisation/IAPManager.h"
#include "monetisation/InAppString.h"
#include "monetisation/InAppUtil.h"
#include "monetisation/PopupPurchase.h"
#include "platform/ui/Button.h"
#include "services/LocalizingManager.h"

namespace wobble {

namespace {
struct Pack {
    const char* suffix;
    const char* title;
};
// Row i belongs to node "slot" + i. The rows must number exactly kPacks, as a missing one would
// leave null pointers that Build turns into strings.
constexpr Pack kPackRows[ShopGem::kPacks] = {
    {".gem100", "100"}, {".gem500", "500"}, {".gem1200", "1200"}, {".gem2500", "2500"}, {".gem6500", "6500"}};

std::string SlotName(int i) {
    return "slot" + std::to_string(i);
}
}  // namespace

void ShopGem::OnEnable() {
    store_ = IAPManager::GetInstance().OnChanged.Add([h = handle()] {
        if (auto* s = Resolve<ShopGem>(h)) s->Build();
    });
    Build();
}

void ShopGem::OnDisable() {
    store_.Disconnect();
    rest_.Cancel();
    // Cancel calls back only if a purchase was started before; this call unlocks the buttons in
    // either case.
    SetPackButtonsInteractable(true);
}

void ShopGem::Build() {
    if (auto* ad = node()->FindComponent<GemSlotAd>("slot_ad")) {
        ShopSlotData d{"ad_gem", std::to_string(GemSlotAd::kGems), "", "", ad->PayText(), ""};
        ad->SetData(d);
        ad->Refresh();
    }
    IAPManager& iap = IAPManager::GetInstance();
    for (int i = 0; i < kPacks; ++i) {
        Node* n = node()->Find(SlotName(i));
        auto* slot = n ? n->GetComponent<GemSlot>() : nullptr;
        if (!slot) continue;
        const std::string id = InAppUtil::ProductId(kPackRows[i].suffix);
        if (!iap.IsAvailable(id)) {
            // Not final: SetData activates the slot again once a later Build finds the pack on
            // offer.
            n->SetActive(false);
            continue;
        }
        // Every pack but the smallest also removes the ads.
        const std::string desc = i == 0 ? "" : LocalizingManager::GetStr("PopPurchase-msg4");
        slot->SetData({id, kPackRows[i].title, desc, "", InAppString::GetString(id), ""});
    }
    // Comes after the loop, since packs hidden or shown there change the rows to be laid out.
    if (auto* shop = node()->GetComponentInParent<PopupPurchase>()) shop->RebuildLayout();
}

void ShopGem::Purchase(const std::string& productType) {
    if (productType.empty()) return;
    InAppUtil::Purchase(productType);
    rest_.Start(handle(), kLock_sec, [h = handle()](bool on) {
        if (auto* s = Resolve<ShopGem>(h)) s->SetPackButtonsInteractable(on);
    });
}

void ShopGem::SetPackButtonsInteractable(bool on) {
    for (int i = 0; i < kPacks; ++i)
        if (auto* b = node()->FindComponent<Button>(SlotName(i) + "/btn")) b->interactable = on;
}

}  // namespace wobble
