/*
 * Shows the starter pack and starts its purchase. Build runs on enable and on changes from either
 * the store or StarterPackManager, since the price comes from one and the right to buy from the
 * other. A purchase rests the button for kLock_sec, and disabling the section ends that rest
 * early.
 */
#include "monetisation/ShopSpecial.h"

#include "monetisation/IAPManager.h"
#include "monetisation/InAppString.h"
#include "monetisation/InAppUtil.h"
#include "monetisation/SpecialSlot.h"
#include "monetisation/StarterPackManager.h"
#include "platform/ui/Button.h"
#include "scene/BtnEnable.h"
#include "services/LocalizingManager.h"

namespace wobble {

namespace {
std::string StarterPackId() {
    return InAppUtil::ProductId(".starterpack1");
}
}  // namespace

bool ShopSpecial::ShouldShow() {
    return IAPManager::GetInstance().IsAvailable(StarterPackId());
}

void ShopSpecial::OnEnable() {
    auto build = [h = handle()] {
        if (auto* s = Resolve<ShopSpecial>(h)) s->Build();
    };
    store_ = IAPManager::GetInstance().OnChanged.Add(build);
    pack_ = StarterPackManager::OnChange().Add(build);
    Build();
}

void ShopSpecial::OnDisable() {
    store_.Disconnect();
    pack_.Disconnect();
    rest_.Cancel();
    SetButtonInteractable(true);
}

void ShopSpecial::Build() {
    auto* slot = node()->FindComponent<SpecialSlot>("slot0");
    if (!slot) return;
    const std::string id = StarterPackId();
    slot->SetData({id, "1200", LocalizingManager::GetStr("shop_x12_value"), "", InAppString::GetString(id), ""});
    // Whether the pack can still be bought goes through BtnEnable, apart from the short rest,
    // which sets Button::interactable.
    if (auto* b = slot->node()->FindComponent<BtnEnable>("btn")) b->SetEnable(StarterPackManager::CanPurchase());
}

void ShopSpecial::Purchase(const std::string& productType) {
    // Asked again at the click, as the button's state dates from the last Build.
    if (!StarterPackManager::CanPurchase()) return;
    // An empty type stands for the starter pack here, whereas ShopGem ignores it.
    InAppUtil::Purchase(productType.empty() ? StarterPackId() : productType);
    rest_.Start(handle(), kLock_sec, [h = handle()](bool on) {
        if (auto* s = Resolve<ShopSpecial>(h)) s->SetButtonInteractable(on);
    });
}

void ShopSpecial::SetButtonInteractable(bool on) {
    if (auto* b = node()->FindComponent<Button>("slot0/btn")) b->interactable = on;
}

}  // namespace wobble
