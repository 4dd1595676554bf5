/*
 * Sells the gem-priced boosts and keeps the section's rows up to date with the income. Purchase
 * picks a branch by product type; three of them pay through SpendGems, which takes the gems and
 * runs the branch's write in one store batch, while the super key goes through
 * UpgradeManager::SuperUpgrade. Sound, mission progress and effects follow only a successful
 * purchase. Fill runs on enable and on each update, so the rows need no change signal.
 */
#include "monetisation/ShopBoost.h"

#include <functional>

#include "economy/GoldManager.h"
#include "economy/StringUtil.h"
#include "economy/UpgradeManager.h"
#include "missions/MissionTracker.h"
#include "monetisation/BoostSlot.h"
#include "monetisation/ShopEvent.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "progression/NotEnoughFx.h"
#include "progression/RewardFx.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"

namespace wobble {

namespace {
// Takes the gems and writes what they buy in one save. False (nothing changed) when they are not
// there or the save fails.
bool SpendGems(int gems, const std::function<void()>& write) {
    GoldManager& wallet = GoldManager::GetInstance();
    // Tested before the batch opens: with 150 gems and a price of 200 the event is raised and
    // write never runs.
    if (wallet.Gem() < gems) {
        ShopEvent::DispatchNotEnoughGem();
        return false;
    }
    wallet.SavePending();  // the batch must not carry an unrelated change
    PreferencesStore::Batch batch(Services::Prefs());
    wallet.AddGem(-gems);
    write();
    if (!batch.Commit()) {
        Log::Error("shop", "a boost could not be saved; nothing was bought");
        // The write may have raised an upgrade as well as changed the wallet, so the reload goes
        // through UpgradeManager instead of the wallet alone.
        UpgradeManager::ReloadAfterFailedSave();
        return false;
    }
    return true;
}

// Runs after SpendGems has succeeded. The super key does not come here and makes its own sound and
// mission calls.
void Bought(const std::string& productType) {
    SoundManager::GetInstance().PlaySFX("sound_cash");
    FirebaseAnalyticsManager::Log("shop-purchase_" + productType);
    MissionTracker::Add(DailyQuestType::Shop, 1);
}

void ShowUpgradeBanner() {
    ShowRisingFx(&FxLayer(), "Prefabs/UI/fx_upgrade_complete", 50, 1.0f, Ease::Linear);
}

std::string Percent(double v) {
    return StringUtil::NumToLongString(v) + "%";
}
}  // namespace

double ShopBoost::AddGold(double amount) {
    GoldManager& wallet = GoldManager::GetInstance();
    const double before = wallet.Gold();
    wallet.SetGold(before + amount);
    // Reading the wallet back gives what it really kept, which can be less than amount. Holding
    // 1e20, an added 100 is lost in the rounding of a double and the answer is 0.
    return wallet.Gold() - before;
}

void ShopBoost::ShowGold(double amount, Vec2 from) {
    FxFlyCan::Play(amount, from, HapticManager::Level::Small);
    if (FXGold* label = FXGold::Create(from.x, from.y)) {
        label->SetValue(amount);
        if (Node* n = label->node()) n->scale = {2, 2};
    }
    SoundManager::GetInstance().PlaySFX("sound_cash");
}

bool ShopBoost::Purchase(const std::string& productType, Vec2 from) {
    const double income = UpgradeManager::GetTotalValue(2);
    double added = 0;
    if (productType == "can_blast") {
        // kCanBlastSeconds is 10,800, so an income of 5 pays 54,000 gold. The lambda fills added
        // during the save, and ShowGold below then shows the gold that really arrived.
        if (!SpendGems(kCanBlastGems, [&] { added = AddGold(income * kCanBlastSeconds); })) return false;
        Bought(productType);
        ShowGold(added, from);
        return true;
    }
    // The price is in gems, so the gold itself is untouched by it: 1,000 gold gets another 1,000
    // and ends at 2,000.
    if (productType == "double_cans") {
        // The gold doubles; at the top of the range it stays at the largest finite amount.
        if (!SpendGems(kDoubleGems, [&] { added = AddGold(GoldManager::GetInstance().Gold()); })) return false;
        Bought(productType);
        ShowGold(added, from);
        return true;
    }
    if (productType == "double_earnings") {
        if (!SpendGems(kDoubleGems, [] { UpgradeManager::Upgrade(UpgradeManager::kSecRate); })) return false;
        // Comes after the save has held and before the effect, which asks for the total again
        // because income was read before the upgrade.
        UpgradeManager::UpdateSec();
        Bought(productType);
        FxFlySec::Play(UpgradeManager::GetTotalValue(2));
        ShowUpgradeBanner();
        return true;
    }
    if (productType == "super_key") {
        const int type = UpgradeManager::kSuperKey;
        // The level is read before SuperUpgrade raises it; read afterwards, gain would describe
        // the step after the one bought.
        const int level = UpgradeManager::GetLevel(type);
        const double gain = UpgradeManager::GetSuperValue(type, level + 1) - UpgradeManager::GetSuperValue(type, level);
        // A false from SuperUpgrade is answered as a lack of gems, whatever caused it.
        if (!UpgradeManager::SuperUpgrade(type)) {
            ShopEvent::DispatchNotEnoughGem();
            return false;
        }
        SoundManager::GetInstance().PlaySFX("sound_cash");
        MissionTracker::Add(DailyQuestType::Shop, 1);
        FxFlySuper::Play(gain);
        ShowUpgradeBanner();
        return true;
    }
    // A type with no branch, such as "ad_gold", buys nothing and raises no event.
    return false;
}

void ShopBoost::Fill() {
    const double income = UpgradeManager::GetTotalValue(2);
    Node& n = *node();
    if (auto* ad = n.FindComponent<BoostSlotAd>("slot_ad")) {
        // The values follow the field order of ShopSlotData: type, title, desc, value_up, pay,
        // icon. An empty text clears its label.
        ad->SetData({"ad_gold", "",
                     LocalizingManager::GetStr("PopPurchase-msg3",
                                               StringUtil::ParseMoney(income * BoostSlotAd::kGiftSeconds)),
                     "", ad->PayText(), ""});
        ad->Refresh();
    }
    // A row whose node is missing is passed over, so a layout may leave slots out.
    auto fill = [&n](const char* path, ShopSlotData d) {
        if (auto* slot = n.FindComponent<BoostSlot>(path)) slot->SetData(d);
    };
    fill("slot0", {"can_blast", "",
                   LocalizingManager::GetStr("PopPurchase-msg3", StringUtil::ParseMoney(income * kCanBlastSeconds)), "",
                   std::to_string(kCanBlastGems), ""});
    fill("slot1", {"double_cans", LocalizingManager::GetStr("PopPurchase-msg1"), "", "", std::to_string(kDoubleGems), ""});
    fill("slot2",
         {"double_earnings", LocalizingManager::GetStr("PopPurchase-msg2"), "", "", std::to_string(kDoubleGems), ""});
    const int key = UpgradeManager::kSuperKey;
    const int level = UpgradeManager::GetLevel(key);
    const double value = UpgradeManager::GetSuperValue(key, level);
    // The second text is the step to the next level, not the next value: going from 20 to 25 puts
    // 5 after the plus.
    fill("slot3", {"super_key", LocalizingManager::GetStr("slotshopitem_key"), Percent(value),
                   "+" + Percent(UpgradeManager::GetSuperValue(key, level + 1) - value),
                   StringUtil::NumToLongString(UpgradeManager::GetSuperPay(key, level)), ""});
}

}  // namespace wobble
