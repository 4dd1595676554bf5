#pragma once
// The game's reminders: a next-day reminder, a two-day reminder, weekend reminders and one per holiday,
// the last three carrying a coupon code. Each scheduling pass replaces them id by id; a tapped
// notification opens the coupon popup with its code, or the attendance calendar.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/NotificationService.h"
#include "services/NotificationSchedule.h"

namespace wobble {

class NotificationManager {
public:
    static constexpr const char* kTitle = "Wobble Roo";
    static constexpr const char* kLastTapKey = "notification_last_tap";
    static constexpr const char* kHostName = "LocalNotificationManager";
    static constexpr const char* kCouponPrefix = "[COUPON] ";
    static constexpr int kIdNextDay = 1, kIdTwoDays = 2, kIdSaturday = 3, kIdSaturday2 = 7, kIdSunday = 10,
                         kIdSunday2 = 11;

    // Coupon codes the reminders hand out; the first not yet redeemed of a chain is used.
    static const std::vector<std::string> ChainD2;
    static const std::vector<std::string> ChainSaturday;
    static const std::vector<std::string> ChainSunday;
    struct Holiday {
        int id;
        const char* type;
        const char* code;
        // The date of a holiday on a fixed day of the year.
        int month;
        int day;
        // The rule of one that moves (Easter, Thanksgiving): its next date strictly after today.
        CivilDate (*moving)(const CivilDate& today) = nullptr;
        // The next date of the holiday strictly after today.
        CivilDate Next(const CivilDate& today) const;
    };
    // Easter, Halloween, Christmas, New Year, Valentine, Thanksgiving, July 4, St Patrick's Day.
    static const std::vector<Holiday>& Holidays();
    // Every id a pass may schedule.
    static std::vector<int> AllIds();

    // Once per run: the channel, arrivals while the game runs, the host that checks for a tapped
    // notification now and after each return from the background.
    static void Init();
    // Init, then every series again: D1, D2, Saturday, Saturday2, Sunday, Sunday2, the holidays. Once the
    // player has switched reminders off (or refused them), it cancels every id and schedules nothing.
    static void InitNotification();
    // Init, then asks for permission; stores the answer as the notifications option, schedules when
    // granted, then onDone(granted).
    static void RequestEnable(std::function<void(bool granted)> onDone);
    // Switches reminders off: the option is stored off and everything scheduled is cancelled.
    static void Disable();
    // Whether the player switched reminders off or refused them (a save that never answered is not).
    static bool IsSwitchedOff();

    // Replaces notification id with one at fire_utc_ms; only once Init ran.
    static void Schedule(int id, const std::string& type, const std::string& message,
                         std::int64_t fire_utc_ms, const std::string& coupon);
    // Only once Init ran.
    static void Cancel(int id);
    // The first code of the chain not yet redeemed, else "".
    static std::string GetCoupon(const std::vector<std::string>& chain);
    // Data of a notification: type, tab, coupon, tab, Unix seconds of the fire time.
    static std::string MakeData(const std::string& type, const std::string& coupon, std::int64_t fire_utc_ms);

    // A notification fell due while the game runs: its series is scheduled again.
    static void OnReceived(const LocalNotification& notification);
    // The player opened the game by tapping the notification with this data.
    static void OnResume(const std::string& data);
    // Asks the service which notification the player tapped and handles it (the host runs it).
    static void CheckResume();
    // Runs on the game screen each time it shows: what a tap on another screen left waiting opens now.
    static void CheckResumed();

    // What a tapped next-day reminder asks of the attendance calendar. The calendar sets this; it opens
    // itself when the stage allows (PopupRetention.CheckFromNotification). Unset: the tap is logged only.
    static std::function<void()> check_attendance_from_notification;
    // A next-day reminder was tapped and the calendar has not been asked yet (PopupRetention's
    // readyFromNotification until the calendar exists).
    static bool attendance_from_notification;

    static bool ready;
    // Forgets the set-up and the hooks (tests; the platform was replaced).
    static void Reset();

private:
    static void ScheduleNextDay(const LocalTime& now);
    static void ScheduleWeek(int id, const char* type, const std::vector<std::string>& chain, int days,
                             const LocalTime& now);
    static void ScheduleHoliday(const Holiday& holiday, const LocalTime& now);
    static void ScheduleAllHolidays(const LocalTime& now);
    static void HandleAttendanceRequest();
};

}  // namespace wobble
