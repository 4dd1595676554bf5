/*
 * Opens the shop, registers the components its templates name and keeps its list laid out. Layout
 * runs from the inside out: rows set the height of their section, sections that of the list, and
 * the list's height sets how far it may scroll. Enabling the popup binds its buttons and events,
 * asks for the store connection and then shows or hides the starter pack, which also lays the list
 * out; later store changes go through ApplySpecial again. The handlers hold a node handle instead
 * of a pointer and do nothing once the popup is gone.
 */
#include "monetisation/PopupPurchase.h"

#include <algorithm>

#include "monetisation/BoostSlot.h"
#include "monetisation/GemSlot.h"
#include "monetisation/IAPManager.h"
#include "monetisation/PurchaseButton.h"
#include "monetisation/ShopBonus.h"
#include "monetisation/ShopBoost.h"
#include "monetisation/ShopEvent.h"
#include "monetisation/ShopGem.h"
#include "monetisation/ShopSpecial.h"
#include "monetisation/SpecialSlot.h"
#include "monetisation/ViewShopTimer.h"
#include "platform/Log.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/tween/Tween.h"
#include "progression/NotEnoughFx.h"
#include "progression/ViewCurrency.h"
#include "progression/ViewUpgradeSlot.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/PopupButtons.h"
#include "services/PopupOption.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"

namespace wobble {

namespace {
template <typename T>
void RegisterPlain(const char* name) {
    Templates::RegisterComponent(name, [](Node& n, TemplateFields&) { n.AddComponent<T>(); });
}
}  // namespace

PopupPurchase* PopupPurchase::Create() {
    PopupPurchase* shop = PopupManager::GetInstance().Open<PopupPurchase>(kName);
    if (!shop) Log::Warn("shop", "the shop could not open");
    return shop;
}

void PopupPurchase::Register() {
    PopupManager::RegisterPopup<PopupPurchase>(kName);
    RegisterPlain<ShopGem>("ShopGem");
    RegisterPlain<GemSlot>("GemSlot");
    RegisterPlain<GemSlotAd>("GemSlotAd");
    RegisterPlain<ShopSpecial>("ShopSpecial");
    RegisterPlain<SpecialSlot>("SpecialSlot");
    RegisterPlain<ShopBoost>("ShopBoost");
    RegisterPlain<BoostSlot>("BoostSlot");
    RegisterPlain<BoostSlotAd>("BoostSlotAd");
    RegisterPlain<ShopBonus>("ShopBonus");
    RegisterPlain<YoutubeButton>("YoutubeButton");
    RegisterPlain<LikeButton>("LikeButton");
    RegisterPlain<ViewShopTimer>("ViewShopTimer");
    PurchaseButton::Register();
    // The options popup carries the same bonus section; its coupon and reminder flows are its own.
    PopupOption::attach_shop_bonus = [](PopupOption& options, Node& section) {
        // A section that already carries the component keeps it, so it never ends up with two.
        auto* bonus = section.GetComponent<ShopBonus>();
        if (!bonus) bonus = section.AddComponent<ShopBonus>();
        const NodeHandle h = options.handle();
        bonus->OnCouponOverride = [h] {
            if (auto* o = Resolve<PopupOption>(h)) o->OnClickCoupon();
        };
        bonus->OnReminderClosed = [h] {
            if (auto* o = Resolve<PopupOption>(h)) o->Refresh();
        };
    };
}

// Walks the children in order, adding each height to a running total; the pivot term turns a
// child's top edge into its position. With gap 10, centred children of heights 100 and 50 land at
// y -50 and -135, and the parent becomes 160 high. Inactive children take neither height nor gap,
// and a parent without active children shrinks to 0.
void PopupPurchase::StackDown(Node& parent, float gap) {
    float used = 0;
    bool first = true;
    for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
        Node* c = parent.Child(i);
        if (!c->ActiveSelf()) continue;
        if (!first) used += gap;
        first = false;
        c->position.y = -(used + (1 - c->pivot.y) * c->size.y);
        used += c->size.y;
    }
    parent.size.y = used;
}

void PopupPurchase::RebuildLayout() {
    Node* list = node()->Find(kListPath);
    Node* rect = node()->Find("pop_purchase/mc_rect");
    if (!list || !rect) return;
    // Sections come before the list, because stacking the list reads the heights set here.
    // Children without the shop_ prefix, such as label_special, keep their own height.
    for (std::size_t i = 0; i < list->ChildCount(); ++i)
        if (Node* section = list->Child(i); section->Name().starts_with("shop_")) StackDown(*section, kRowGap);
    StackDown(*list, kSectionGap);
    // The list hangs from the window's top; it may scroll until its end shows at the bottom.
    const float top = rect->size.y / 2;
    // With a window 600 high and a list of 1000, y may run from 300 to 700. A list of 400 would
    // give 100, below the top, so max pins it at 300 and keeps the bounds of clamp in order.
    const float lowest = std::max(top, list->size.y - top);
    list->position.y = std::clamp(list->position.y, top, lowest);
}

void PopupPurchase::ApplySpecial() {
    const bool show = ShopSpecial::ShouldShow();
    // The heading goes with its section; the layout below then closes the space both took.
    for (const char* path : {"pop_purchase/mc_rect/mc_list/shop_special", "pop_purchase/mc_rect/mc_list/label_special"})
        if (Node* n = node()->Find(path)) n->SetActive(show);
    RebuildLayout();
}

void PopupPurchase::OnEnableChild() {
    // Dropping the old connections first keeps a shop that is enabled again from answering each
    // click twice.
    connections_.clear();
    BindPopupButton<PopupPurchase>(*this, "pop_purchase/btn_close", [](PopupPurchase& p) { p.Close(); }, connections_);
    BindPopupButton<PopupPurchase>(*this, "btn_dimmed", [](PopupPurchase& p) { p.Close(); }, connections_);
    const NodeHandle h = handle();
    connections_.emplace_back(ShopEvent::OnNotEnoughGem.Add([h] {
        if (auto* p = Resolve<PopupPurchase>(h)) p->OnNotEnoughGem();
    }));
    connections_.emplace_back(IAPManager::GetInstance().OnChanged.Add([h] {
        if (auto* p = Resolve<PopupPurchase>(h)) p->ApplySpecial();
    }));
    if (auto* gold = node()->FindComponent<ViewGold>("pop_purchase/viewGold"))
        if (Node* buy = gold->PurchaseButton()) buy->SetActive(false);
    // A start straight onto the game screen skips the splash, which connects the store otherwise.
    IAPManager::Init();
    ApplySpecial();
    SoundManager::GetInstance().PlaySFX("sound_snare");
    FirebaseAnalyticsManager::Log("game-purchase");
}

void PopupPurchase::OnDisableChild() {
    connections_.clear();
}

void PopupPurchase::OnNotEnoughGem() {
    NodeTimers::After(handle(), 0.01, [h = handle()] {
        // The popup is looked up anew when the timer fires, as it may have gone in the meantime,
        // and a hidden gem display is left alone.
        auto* p = Resolve<PopupPurchase>(h);
        Node* gem = p ? p->node()->Find("pop_purchase/viewGem") : nullptr;
        if (gem && gem->ActiveInHierarchy()) ViewUpgradeSlot::ShakeX(gem);
    });
    SoundManager::GetInstance().PlaySFX("sound_cannot");
    ShowNotEnoughFx(node(), "Prefabs/UI/fx_not_enough_gem");
}

void PopupPurchase::tweenVip() {
    Node* list = node()->Find(kListPath);
    if (!list) return;
    Tweens::MoveTo(list, {list->position.x, list->position.y + kVipSlide}, kVipSlide_sec, Ease::InOutQuad);
}

}  // namespace wobble
