#include "economy/SaveNotice.h"

#include "economy/EconomyLinks.h"
#include "platform/Event.h"
#include "platform/Log.h"
#include "platform/Services.h"

namespace wobble {

namespace {
ScopedConnection& Watch() {
    static ScopedConnection watch;
    return watch;
}
}  // namespace

void SaveNotice::Install() {
    Watch() = Services::Loop().AddUpdate([](float) {
        const std::string problem = Services::Prefs().SaveProblem();
        if (problem.empty()) {
            Watch().Disconnect();
            return;
        }
        // The splash has no popups; the notice waits for the first screen that has them.
        const std::string scene = links::SceneName();
        if ((scene != "title" && scene != "game") || !Links().show_lock_notice) return;
        Watch().Disconnect();
        Log::Warn("prefs", "told the player that progress will not be kept: " + problem);
        links::ShowLockNotice(kTextKey);  // the notice shows a text-table key in the player's language
    });
}

void SaveNotice::Uninstall() {
    Watch().Disconnect();
}

}  // namespace wobble
