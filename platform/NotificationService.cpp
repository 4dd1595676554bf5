/*
 * Posts each answer through a zero delay on the frame loop, so callers get a refusal or nullopt
 * later, as from a real service; an empty callback is skipped.
 */
#include "platform/NotificationService.h"

#include "platform/Services.h"

namespace wobble {

void NoNotificationService::RequestPermission(std::function<void(bool granted)> done) {
    Services::Loop().Delay(0, [done = std::move(done)] {
        if (done) done(false);
    });
}

void NoNotificationService::LastResponded(std::function<void(std::optional<LocalNotification>)> done) {
    Services::Loop().Delay(0, [done = std::move(done)] {
        if (done) done(std::nullopt);
    });
}

}  // namespace wobble
