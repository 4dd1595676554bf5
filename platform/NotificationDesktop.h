#pragma once
// The desktop's local notifications. What is scheduled lives in notifications.json in the data folder
// (id, title, text, local fire time, data), rewritten whole through a temporary file and a rename on
// every change, so a run killed mid-write leaves the previous file. Notifications that fall due while
// the game runs are delivered (logged, shown where the desktop can) and raise OnReceived; they stay in
// the file under "delivered" until tapped. The permission answer comes from the scenario
// ("notifications.permission": "granted" or "denied"); a run started with --tap-notification ID
// opens as if the player had tapped that notification.
#include <optional>
#include <string>

#include "platform/NotificationService.h"

namespace wobble {

class DeviceClock;
class FrameLoop;
class SimScenario;

class DesktopNotificationService : public NotificationService {
public:
    // Shows a due notification on the desktop; false when it could not (then it is only logged).
    using Shower = std::function<bool(const LocalNotification&)>;
    struct Options {
        std::string path;  // notifications.json
        // Without a scenario answer: granted when true (a windowed game), else refused (headless).
        bool grant_by_default = false;
        // The id the player tapped to start this run (--tap-notification).
        std::optional<int> tapped_id;
        Shower show;
    };
    static constexpr const char* kPermissionName = "notifications.permission";
    // How often due notifications are looked for, in seconds of unscaled time.
    static constexpr double kCheckInterval_sec = 1.0;

    // Reads what earlier runs left in the file (a file that cannot be parsed is moved aside, logged).
    DesktopNotificationService(Options options, FrameLoop& loop, const DeviceClock& clock, SimScenario& sim);
    ~DesktopNotificationService() override;

    void SetupChannel(const NotificationChannel& channel) override;
    void RequestPermission(std::function<void(bool granted)> done) override;
    void Schedule(const LocalNotification& notification) override;
    void Cancel(int id) override;
    std::vector<LocalNotification> Pending() const override { return pending_; }
    void LastResponded(std::function<void(std::optional<LocalNotification>)> done) override;
    // Delivered while a game ran and not tapped yet.
    const std::vector<LocalNotification>& Delivered() const { return delivered_; }

    // Delivers every pending notification whose time has come (run by the loop every second).
    void DeliverDue();

    // The local fire time as the file shows it: "2026-12-26T11:00:00+09:00".
    static std::string LocalTimeText(std::int64_t utc_ms, int utc_offset_minutes);

private:
    void Load();
    void Write();

    Options options_;
    FrameLoop& loop_;
    const DeviceClock& clock_;
    SimScenario& sim_;
    NotificationChannel channel_;
    std::vector<LocalNotification> pending_;
    std::vector<LocalNotification> delivered_;
    std::optional<LocalNotification> tapped_;
    std::uint64_t check_timer_ = 0;
};

// Shows a notification through the desktop's notify-send (freedesktop notifications), started without a
// shell; false when the desktop has none. Finished helpers are reaped on later calls.
bool ShowWithNotifySend(const LocalNotification& notification);

}  // namespace wobble
