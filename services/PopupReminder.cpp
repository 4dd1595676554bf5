/*
 * Runs the reminder popup: each enabling binds its buttons and shows or hides the gift, and a
 * press on the turn-on button sends one permission request whose answer arrives in a callback. A
 * granted answer pays the gift if it is still on offer, then closes the popup. Callbacks hold the
 * node's handle and resolve it when they run, so an answer that outlives the popup finds nothing
 * to act on.
 */
#include "services/PopupReminder.h"

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/LocalizingManager.h"
#include "services/NotificationManager.h"
#include "services/PopupCoupon.h"
#include "shell/PopupManager.h"

namespace wobble {

PopupReminder* PopupReminder::Create() {
    return PopupManager::GetInstance().Open<PopupReminder>(kName);
}

void PopupReminder::Register() {
    PopupManager::RegisterPopup<PopupReminder>(kName);
}

// Neither reads nor writes the gift's mark, so a caller that must pay only once checks and saves
// it itself, as OnClickTurnOn does.
void PopupReminder::GiveReminderGem() {
    GoldManager::GetInstance().AddGem(kGiftGems);
    ShowGemRewardFx(kGiftGems, kGiftGems, {0, 0});
}

void PopupReminder::OnEnableChild() {
    connections_.clear();
    Node& root = *node();
    const NodeHandle h = handle();
    auto bind = [&](const char* path, std::function<void()> fn) {
        Node* n = root.Find(path);
        if (auto* b = n ? n->GetComponent<Button>() : nullptr)
            connections_.emplace_back(b->onClick.Add(std::move(fn)));
    };
    bind("pop_reminder/btn_turn_on", [h] {
        if (auto* p = Resolve<PopupReminder>(h)) p->OnClickTurnOn();
    });
    for (const char* path : {"pop_reminder/btn_close", "btn_dimmed"})
        bind(path, [h] {
            if (auto* p = Resolve<PopupReminder>(h)) p->Close();
        });
    // The gift is offered only while it has not been taken.
    if (Node* gift = root.Find("pop_reminder/gift")) gift->SetActive(GameData::IsEnable(kMarkReminderGift));
}

void PopupReminder::OnDisableChild() {
    connections_.clear();
}

void PopupReminder::OnClickTurnOn() {
    if (requesting_) return;
    requesting_ = true;
    NotificationManager::RequestEnable([h = handle()](bool granted) {
        auto* p = Resolve<PopupReminder>(h);
        if (!p) return;
        // Cleared before the granted test, so a refusal leaves the button able to ask again.
        p->requesting_ = false;
        // Refused, or closed meanwhile: the popup stays as it is.
        if (!granted || !p->node()->ActiveInHierarchy()) return;
        if (GameData::IsEnable(kMarkReminderGift)) {
            // The mark and the gems are saved together, so the gift is neither lost nor paid twice.
            PreferencesStore::Batch batch(Services::Prefs());
            GameData::SaveEnable(kMarkReminderGift, true);
            GiveReminderGem();
            if (batch.Commit()) {
                Log::Info("notify", "reminders on: the reminder gift was paid");
            } else {
                // GiveReminderGem has already added the gems by the time the commit fails, so the
                // manager loads its balance again instead of keeping them.
                GoldManager::GetInstance().Reload();
                Log::Error("notify", "the reminder gift could not be saved; it stays on offer");
            }
        }
        p->Close();
    });
}

}  // namespace wobble
