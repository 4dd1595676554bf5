/*
 * Runs the key shop popup: it builds the upgrade rows once, refills them at each showing and
 * offers the player escape in the same list. Enabling binds the buttons and the not-enough event,
 * then fills the currency views, the escape slot and the rows; disabling drops those bindings.
 * Rows are matched to upgrade types by index, so ar_slot has to keep the order of AR_TYPE_SUPER.
 * Event and timer callbacks hold a handle instead of this and resolve it when they run.
 */
#include "progression/PopupKey.h"

#include <algorithm>

#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "monetisation/ShopEvent.h"
#include "platform/Log.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progression/NotEnoughFx.h"
#include "progression/PopupEscape2.h"
#include "progression/SlotShopKey.h"
#include "progression/ViewCurrency.h"
#include "progression/ViewUpgradeSlot.h"
#include "scene/SceneGame.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/PopupButtons.h"
#include "services/LocalizingManager.h"
#include "shell/GameSceneManager.h"
#include "shell/PopupManager.h"

namespace wobble {

const std::vector<int>& PopupKey::AR_TYPE_SUPER() {
    static const std::vector<int> types = {UpgradeManager::kSuperAgg, UpgradeManager::kSuperFactory,
                                           UpgradeManager::kSuperSale, UpgradeManager::kSuperBall,
                                           UpgradeManager::kSuperPremium};
    return types;
}

PopupKey* PopupKey::Create() {
    return PopupManager::GetInstance().Open<PopupKey>(kName);
}

void PopupKey::Register() {
    PopupManager::RegisterPopup<PopupKey>(kName);
}

int PopupKey::EscapeRewardShown() {
    // With 12 keys now and 30 at the limit this gives 30; with 45 now and 30 at the limit it gives
    // 45.
    return std::max(GoldManager::GetTotalKey(), GoldManager::GetTotalKey2(UpgradeManager::kLimitEscape));
}

void PopupKey::InitSlots() {
    if (isSlotInit) return;
    Node* list = node()->Find("pop_key/mc_rect/mc_list");
    if (!list) {
        Log::Warn("keyshop", "the key shop has no list; no rows");
        return;
    }
    // Set before the loop, so a missing row template is not tried again at the next showing; a
    // missing list is, because that return comes earlier.
    isSlotInit = true;
    float y = kFirstRowY;
    for (int type : AR_TYPE_SUPER()) {
        auto row = Templates::Instantiate("Prefabs/UI/SlotShopKey");
        if (!row) {
            Log::Warn("keyshop", "no row template \"Prefabs/UI/SlotShopKey\"");
            return;
        }
        row->SetName("slot_" + std::to_string(type));
        row->position = {0, y};
        // Each row steps down by 128, which puts the five rows at 192, 64, -64, -192 and -320.
        y -= kRowHeight + kRowGap;
        Node* n = list->AddChild(std::move(row));
        auto* slot = n->GetComponent<SlotShopKey>();
        if (!slot) slot = n->AddComponent<SlotShopKey>();
        ar_slot.push_back(slot);
    }
}

void PopupKey::OnEnableChild() {
    // Each showing binds afresh; clearing first keeps one click from running a handler twice.
    connections_.clear();
    auto bind = [this](const char* path, void (PopupKey::*handler)()) {
        BindPopupButton<PopupKey>(*this, path, [handler](PopupKey& p) { (p.*handler)(); }, connections_);
    };
    bind("pop_key/btn_close", &PopupKey::Close);
    bind("btn_dimmed", &PopupKey::Close);
    bind("pop_key/mc_rect/mc_list/escape/btn", &PopupKey::OnClickEscape);
    connections_.emplace_back(ShopEvent::OnNotEnoughKey.Add([h = handle()] {
        if (auto* p = Resolve<PopupKey>(h)) p->OnNotEnoughKey();
    }));
    if (Node* gold = node()->Find("pop_key/viewGold"))
        if (auto* v = gold->GetComponent<ViewGold>()) v->Refresh();
    for (const char* path : {"pop_key/viewGold", "pop_key/viewGem", "pop_key/viewKey"})
        if (Node* n = node()->Find(path)) n->SetAsLastSibling();
    // The escape needs a running game scene to act on, so its slot is hidden elsewhere.
    if (Node* slot = node()->Find("pop_key/mc_rect/mc_list/escape"))
        slot->SetActive(GameSceneManager::GetInstance().GetSceneName() == "game");
    InitSlots();
    // If InitSlots stopped early, ar_slot is a shorter list in the same order, so the index still
    // meets the right type.
    for (std::size_t i = 0; i < ar_slot.size(); ++i) ar_slot[i]->Init(AR_TYPE_SUPER()[i]);
    if (Node* tf = node()->Find("pop_key/mc_rect/mc_list/escape/tf_txt"))
        if (auto* t = tf->GetComponent<Text>())
            t->text = LocalizingManager::GetStr("escape_reward", EscapeRewardShown());
    FirebaseAnalyticsManager::Log("game-key");
}

void PopupKey::OnDisableChild() {
    connections_.clear();
}

void PopupKey::OnClickEscape() {
    if (!UpgradeManager::CheckEscape()) return;
    PopupEscape2* escape = PopupEscape2::Create([h = handle()] {
        // The shop closes before the scene plays the escape; the scene part runs even if the shop
        // is already gone.
        if (auto* p = Resolve<PopupKey>(h)) p->Close();
        if (SceneGame* scene = SceneGame::GetInstance()) scene->PlayUserEscape();
    });
    if (!escape) Log::Warn("keyshop", "the escape popup could not open");
}

void PopupKey::OnNotEnoughKey() {
    // The shake waits a moment, so the popup is looked up again and may be gone by then; the
    // message below does not wait.
    NodeTimers::After(handle(), 0.01, [h = handle()] {
        auto* p = Resolve<PopupKey>(h);
        if (Node* key = p ? p->node()->Find("pop_key/viewKey") : nullptr) ViewUpgradeSlot::ShakeX(key);
    });
    ShowNotEnoughFx(node(), "Prefabs/UI/fx_not_enough_keys");
}

}  // namespace wobble
