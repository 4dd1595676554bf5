#pragma once
// The full-reset dialog: reset shows an interstitial (or nothing), then wipes the save through
// CustomDataManager, keeping an owned ad removal, and closes; close keeps everything.
#include <vector>

#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupReset : public PopupBase {
public:
    static constexpr const char* kName = "PopupReset";

    // Opens the dialog; nullptr when its template is missing.
    static PopupReset* Create();
    // Makes the registry build this class for "PopupReset".
    static void Register();

    // Logs "reset", shows an interstitial and, once it is over, resets the game and closes. A second
    // press while the ad runs does nothing.
    void OnClickReset();
    // Whether this showing ended with the save wiped (read by whoever opened it, on its close).
    bool Done() const { return done_; }

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    std::vector<ScopedConnection> connections_;
    bool resetting_ = false;
    bool done_ = false;
};

}  // namespace wobble
