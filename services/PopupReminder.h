#pragma once
// Asks the player to turn reminders on, and pays a one-time gift of gems when they do.
#include <functional>
#include <vector>

#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupReminder : public PopupBase {
public:
    static constexpr const char* kName = "PopupReminder";
    // The one-time mark of the reminder gift.
    static constexpr int kMarkReminderGift = 61;
    static constexpr int kGiftGems = 10;

    // Opens the popup; nullptr when its template is missing. Callers may add to its OnClose.
    static PopupReminder* Create();
    static void Register();

    // The gift (also the shop's bonus section's): gems flying to the gem display from the screen centre,
    // a label, the gems and the cash sound.
    static void GiveReminderGem();

    // Turn on: asks for permission unless a request runs. Granted: the gift once, then closes; refused:
    // stays open.
    void OnClickTurnOn();
    bool Requesting() const { return requesting_; }

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    std::vector<ScopedConnection> connections_;
    bool requesting_ = false;
};

}  // namespace wobble
