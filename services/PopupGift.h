#pragma once
// The gift popup: the player shares the game's web page through the system share sheet, and a shared
// page starts a fever round. A player who never had a fever gets the first one when it closes anyway.
#include <vector>

#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupGift : public PopupBase {
public:
    static constexpr const char* kName = "PopupGift";
    // The share button stays locked this long after a press, so one press opens one sheet.
    static constexpr double kShareLock_sec = 2.0;

    // The open popup, or nullptr (the tutorial asks whether it is on screen).
    static PopupGift* pop;
    // Set by whoever wants the popup shown when the game screen comes back; nothing sets it yet.
    static bool isResumed;

    // Opens the popup (or brings the open one back to the front); nullptr without its template.
    static PopupGift* Create();
    // Opens the popup once when isResumed is set, clearing it.
    static void CheckResumed();
    static void Register();

    // The share button: offers the link to the share sheet; a share that went through starts the fever.
    void OnClickShare();
    // The close button and the dim around the panel.
    void OnClickClose();
    // Opens the fever round and closes this popup.
    void Complete();
    bool ShareLocked() const { return shareLocked; }

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void SetShareLocked(bool locked);

    bool shareLocked = false;
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
