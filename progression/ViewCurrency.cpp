/*
 * Keeps small wallet and progress displays in step with the game state in two ways. The gold
 * display polls the game HUD in Update and copies its finished strings, while the gem, key and
 * level displays draw once when enabled and again on a change event. Text nodes are looked up on
 * first use, whichever method comes first. Listeners capture a node handle and are dropped in
 * OnDisable.
 */
#include "progression/ViewCurrency.h"

#include <algorithm>
#include <string>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scene/GameHud.h"
#include "shell/PopupManager.h"

namespace wobble {

namespace {

constexpr const char* kPurchasePopup = "PopupPurchase";

Text* FindText(Node* root, const char* path) {
    Node* n = root ? root->Find(path) : nullptr;
    return n ? n->GetComponent<Text>() : nullptr;
}

// Gem and key displays stay hidden until the player has come far enough to own any: the count and the
// display's own plate, so no empty capsule is left.
void ShowCount(Node* root, Text* text, bool unlocked, int count) {
    // The root itself stays active, so the component on it keeps its change listener while the
    // display is hidden.
    for (std::size_t i = 0; i < root->ChildCount(); ++i) root->Child(i)->SetActive(unlocked);
    if (auto* plate = root->GetComponent<Image>()) plate->SetEnabled(unlocked);
    if (unlocked && text) text->SetText(std::to_string(count));
}

}  // namespace

Vec2 RectCentreWorld(const Node* node) {
    if (!node) return {0, 0};
    // The pivot is a fraction of the size, so this is the offset from pivot to centre: pivot {0,
    // 1} with size {200, 80} gives {100, -40}, and a centred pivot gives {0, 0}.
    const Vec2 centre{(0.5f - node->pivot.x) * node->size.x, (0.5f - node->pivot.y) * node->size.y};
    return node->LocalToWorld(centre);
}

// ---- ViewGold

void ViewGold::LookUp() {
    if (looked_up) return;
    // Set before the searches, so a missing child is not searched for again; a child added after
    // the first call is not picked up either.
    looked_up = true;
    tf_gold = FindText(node(), "tf_gold");
    tf_gold_sub = FindText(node(), "tf_gold_sub");
    tf_sec_value2 = FindText(node(), "tf_sec_value2");
    purchaseBtn = node()->Find("btn_purchase_mini");
    btn = purchaseBtn ? purchaseBtn->GetComponent<Button>() : nullptr;
}

void ViewGold::Refresh() {
    LookUp();
    // This only hides. Once sec1 is above 0 the button is left alone, so one hidden here stays
    // hidden until other code shows it.
    if (purchaseBtn && UpgradeManager::GetLevel(UpgradeManager::kSec1) == 0) purchaseBtn->SetActive(false);
}

Node* ViewGold::PurchaseButton() {
    LookUp();
    return purchaseBtn;
}

Vec2 ViewGold::GetGoldDestinationPosition() const {
    return RectCentreWorld(node());
}

Vec2 ViewGold::GetSecDestinationPosition() {
    LookUp();
    return RectCentreWorld(tf_sec_value2 ? tf_sec_value2->node() : node());
}

void ViewGold::OnBtnPurchase() {
    if (!PopupManager::GetInstance().Open(kPurchasePopup))
        Log::Warn("ViewGold", std::string("purchase popup ") + kPurchasePopup + " is not available");
}

void ViewGold::OnEnable() {
    LookUp();
    if (!btn) return;
    // The press, not the click, opens the shop: it must answer before the finger lifts.
    purchasePressEntry = btn->onPointerDown.Add([h = handle()] {
        ViewGold* self = Resolve<ViewGold>(h);
        if (!self) return;
        // Tested at press time, so a button disabled after the listener was added is still
        // respected.
        if (self->btn && !self->btn->interactable) return;
        self->OnBtnPurchase();
    });
}

void ViewGold::OnDisable() {
    purchasePressEntry.Disconnect();
}

void ViewGold::Update(float /*dt_sec*/) {
    GameHud* hud = GameHud::Instance();
    if (!hud) return;
    LookUp();
    if (tf_gold) tf_gold->SetText(hud->ShortGoldText());
    if (tf_sec_value2) tf_sec_value2->SetText(hud->SecValueText());
    if (tf_gold_sub) tf_gold_sub->SetText(hud->GoldSubText());
}

// ---- ViewGem, ViewKey

void ViewCount::Refresh() {
    if (!looked_up) {
        looked_up = true;
        tf_key = FindText(node(), "tf_key");
    }
    // The unlock state is read anew here, but only a count change or an enable leads here from
    // this class; a stage change alone does not redraw the display.
    ShowCount(node(), tf_key, Unlocked(), Count());
}

void ViewCount::OnEnable() {
    // The component lives as long as its node, so a live handle means `this` is still there.
    change = Changed().Add([h = handle(), this] {
        if (h.Get()) Refresh();
    });
    // Draws the present count at once, since the event reports only later changes.
    Refresh();
}

void ViewCount::OnDisable() {
    change.Disconnect();
}

bool ViewGem::Unlocked() const {
    return GameData::IsClear() > 1;
}
int ViewGem::Count() const {
    return GoldManager::GetInstance().Gem();
}
Event<>& ViewGem::Changed() const {
    return GoldManager::GetInstance().OnChangeGem;
}

bool ViewKey::Unlocked() const {
    return GameData::IsClear() > 3;
}
int ViewKey::Count() const {
    return GoldManager::GetInstance().Key();
}
Event<>& ViewKey::Changed() const {
    return GoldManager::GetInstance().OnChangeKey;
}

// ---- ViewLevel

void ViewLevel::Refresh() {
    if (!looked_up) {
        looked_up = true;
        tf_star = FindText(node(), "tf_star");
    }
    if (tf_star) tf_star->SetText(std::to_string(std::max(UpgradeManager::GetProgress(), 0)));
}

void ViewLevel::OnEnable() {
    change = UpgradeManager::OnChange.Add([h = handle()] {
        if (auto* self = Resolve<ViewLevel>(h)) self->Refresh();
    });
    Refresh();
}

void ViewLevel::OnDisable() {
    change.Disconnect();
}

}  // namespace wobble
