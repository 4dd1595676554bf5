#pragma once
// The lock notice: tells the player that something is not unlocked yet, and closes on OK, on the dim
// around it and on back.
#include <string>
#include <vector>

#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupLock : public PopupBase {
public:
    static constexpr const char* kName = "PopupLock";

    // Logs "PopLock", plays the refusal sound and opens the notice; nullptr when its template is missing.
    static PopupLock* Create();
    // Makes the registry build this class for "PopupLock" and points the economy's lock notice at it.
    static void Register();

    // The message, shown as given.
    void SetText(const std::string& text);

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
