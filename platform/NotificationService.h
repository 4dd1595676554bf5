#pragma once
// Local notifications as a phone offers them: a channel, the permission question, one-time
// notifications scheduled at an instant and cancelled by id, the notification the player tapped to
// open the game, and notifications that fall due while the game runs. Answers come on a later frame.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Event.h"

namespace wobble {

struct LocalNotification {
    int id = 0;
    std::string title;
    std::string text;
    // Free text the game reads back when the notification is tapped or arrives.
    std::string data;
    // When it fires, ms since 1970 UTC (the game works out the instant from a local date-time).
    std::int64_t fire_utc_ms = 0;
};

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int presentation_options = 0;
};

class NotificationService {
public:
    virtual ~NotificationService() = default;
    virtual void SetupChannel(const NotificationChannel& channel) = 0;
    // Asks the player; done(granted) runs on a later frame.
    virtual void RequestPermission(std::function<void(bool granted)> done) = 0;
    // Replaces any pending notification with the same id.
    virtual void Schedule(const LocalNotification& notification) = 0;
    // Drops the pending notification with this id, if any.
    virtual void Cancel(int id) = 0;
    // What is waiting to fire, by id.
    virtual std::vector<LocalNotification> Pending() const = 0;
    // The notification the player last opened the game with (nullopt: none), on a later frame. Like a
    // phone, it answers the same one again until another is tapped.
    virtual void LastResponded(std::function<void(std::optional<LocalNotification>)> done) = 0;
    virtual void ClearBadge() {}

    // A scheduled notification fell due while the game runs.
    Event<const LocalNotification&> OnReceived;
};

// No notification service (tests, a platform without one): permission is refused, nothing is kept.
class NoNotificationService : public NotificationService {
public:
    void SetupChannel(const NotificationChannel&) override {}
    void RequestPermission(std::function<void(bool granted)> done) override;
    void Schedule(const LocalNotification&) override {}
    void Cancel(int) override {}
    std::vector<LocalNotification> Pending() const override { return {}; }
    void LastResponded(std::function<void(std::optional<LocalNotification>)> done) override;
};

}  // namespace wobble
