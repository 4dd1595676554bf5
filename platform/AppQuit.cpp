/*
 * Sets a flag that stays set; repeated requests are logged once.
 */
#include "platform/AppQuit.h"

#include "platform/Log.h"

namespace wobble {

void DesktopQuit::Quit() {
    if (!requested_) Log::Info("app", "the player quit");
    requested_ = true;
}

}  // namespace wobble
