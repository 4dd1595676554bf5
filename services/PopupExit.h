#pragma once
// The exit question the back key asks on the bare game screen: no (or the dim, or back again) stays,
// yes quits the application.
#include <vector>

#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupExit : public PopupBase {
public:
    static constexpr const char* kName = "PopupExit";

    // Makes the registry build this class for "PopupExit" (the game screen opens it by name).
    static void Register();

    void OnClickNo();
    void OnClickYes();
    // Back on the question answers no.
    void OnBackPressed() override;

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
