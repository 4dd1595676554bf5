/*
 * Plans the game's local notifications and turns a tap on one into an action in the game. A pass
 * works out a fire time and, for the coupon series, a code that is still enabled, then hands each
 * reminder to the platform service under its fixed id. Type, code and fire time travel in the data
 * string: OnReceived reads it to renew the series, OnResume to leave a coupon or an attendance
 * request waiting for the game scene. The state is static, and Schedule and Cancel do nothing
 * until Init has set ready.
 */
#include "services/NotificationManager.h"

#include "economy/EconomyLinks.h"
#include "economy/GameData.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/scene/World.h"
#include "services/CouponManager.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/LocalizingManager.h"
#include "services/PopupCoupon.h"

namespace wobble {

namespace ns = notification_schedule;

// Order is priority: GetCoupon walks a chain from the front, so EGGSTRA is offered only once
// CHICKLOVE is no longer enabled.
const std::vector<std::string> NotificationManager::ChainD2 = {
    "CHICKLOVE", "EGGSTRA", "PEEPPEEP", "FLUFFY", "CANCAN", "GOLDNUGGET", "HATCHDAY"};
const std::vector<std::string> NotificationManager::ChainSaturday = {"SATURDAY", "WEEKENDFUN", "SUNNYSAT",
                                                                     "PARTYCHICK"};
const std::vector<std::string> NotificationManager::ChainSunday = {"SUNDAY", "LAZYSUNDAY", "BRUNCHTIME",
                                                                   "SUNDAYROO"};
std::function<void()> NotificationManager::check_attendance_from_notification;
bool NotificationManager::attendance_from_notification = false;
bool NotificationManager::ready = false;

namespace {

constexpr int kSaturday = 6, kSunday = 0;

// The service's arrivals, while Init's set-up holds.
ScopedConnection& Arrivals() {
    static ScopedConnection c;
    return c;
}

// The returns from the background, while Init's set-up holds.
ScopedConnection& Returns() {
    static ScopedConnection c;
    return c;
}

// Asks for the offset at the instant passed in, not the present one, so a reminder beyond a
// summer-time change gets the offset of its own day.
ZoneOffsetAt Zone() {
    return [](std::int64_t utc_ms) { return Services::Clock().UtcOffsetMinutesAt(utc_ms); };
}

// Keeps empty fields, so positions stay fixed even without a coupon. Empty input gives one empty
// part, which is why callers may take the first part unchecked.
std::vector<std::string> SplitTabs(const std::string& data) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = data.find('\t', start);
        parts.push_back(data.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return parts;
        start = tab + 1;
    }
}

}  // namespace

// The persistent object of the notifications; the set-up it stands for checks for a tapped notification
// at once and after each return from the background.
class LocalNotificationHost : public Component {};

// The ids must differ from each other and from the kId constants, because scheduling an id
// replaces what it held. OnReceived matches the type strings against this table. Moving holidays
// leave month and day at 0, since Next then calls their function instead.
const std::vector<NotificationManager::Holiday>& NotificationManager::Holidays() {
    static const std::vector<Holiday> holidays = {
        {12, "easter", "EASTEREGG", 0, 0, &ns::NextEaster},
        {13, "halloween", "SPOOKYCHICK", 10, 31},
        {14, "christmas", "MERRYROO", 12, 25},
        {15, "newyear", "NEWYEARROO", 1, 1},
        {16, "valentine", "CHICKHEART", 2, 14},
        {17, "thanksgiving", "THANKSROO", 0, 0, &ns::NextThanksgiving},
        {18, "july4", "FIREWORKS", 7, 4},
        {19, "clover", "LUCKYCLOVER", 3, 17},
    };
    return holidays;
}

CivilDate NotificationManager::Holiday::Next(const CivilDate& today) const {
    return moving ? moving(today) : ns::NextAnnual(today, month, day);
}

std::vector<int> NotificationManager::AllIds() {
    std::vector<int> ids = {kIdNextDay, kIdTwoDays, kIdSaturday, kIdSaturday2, kIdSunday, kIdSunday2};
    for (const auto& h : Holidays()) ids.push_back(h.id);
    return ids;
}

void NotificationManager::Init() {
    if (ready) return;
    NotificationService& service = Services::Notifications();
    service.SetupChannel({"wobbleroo", "Wobble Roo", "Reminders", 7});
    Arrivals() = service.OnReceived.Add([](const LocalNotification& n) { OnReceived(n); });
    Returns() = Services::Loop().OnApplicationPause.Add([](bool paused) {
        if (paused) return;
        Services::Notifications().ClearBadge();
        CheckResume();
    });
    Node& host = World::Get().Persistent(kHostName);
    // Reset leaves the persistent node alone, so a second Init may find the component already
    // there.
    if (!host.GetComponent<LocalNotificationHost>()) host.AddComponent<LocalNotificationHost>();
    ready = true;
    CheckResume();
}

void NotificationManager::Reset() {
    ready = false;
    Arrivals() = ScopedConnection();
    Returns() = ScopedConnection();
    check_attendance_from_notification = nullptr;
    attendance_from_notification = false;
}

// The key test matters: a player who was never asked has no stored option and counts as not
// switched off, whatever OptionNotifi returns then.
bool NotificationManager::IsSwitchedOff() {
    return Services::Prefs().HasKey("option_notifi") && !GameData::OptionNotifi();
}

// Init comes first because Cancel does nothing until ready is set.
void NotificationManager::Disable() {
    Init();
    GameData::SetOptionNotifi(false);
    for (int id : AllIds()) Cancel(id);
    Log::Info("notify", "reminders switched off; everything scheduled was cancelled");
}

void NotificationManager::InitNotification() {
    Init();
    if (IsSwitchedOff()) {
        // Nothing may stay behind from before the player said no.
        for (int id : AllIds()) Cancel(id);
        return;
    }
    // One clock reading serves the whole pass, so its day counts and fire times agree even if
    // midnight passes meanwhile.
    const LocalTime now = Services::Clock().LocalNow();
    ScheduleNextDay(now);
    // On a Wednesday (3) the Saturday reminders are 3 and 10 days off; on a Saturday they are 7
    // and 14, never today.
    const int d_saturday = ns::DaysUntil(now.weekday, kSaturday);
    const int d_sunday = ns::DaysUntil(now.weekday, kSunday);
    ScheduleWeek(kIdTwoDays, "secondFever", ChainD2, 2, now);
    ScheduleWeek(kIdSaturday, "saturdayFever", ChainSaturday, d_saturday, now);
    ScheduleWeek(kIdSaturday2, "saturdayFever2", ChainSaturday, d_saturday + 7, now);
    ScheduleWeek(kIdSunday, "sunday", ChainSunday, d_sunday, now);
    ScheduleWeek(kIdSunday2, "sunday2", ChainSunday, d_sunday + 7, now);
    ScheduleAllHolidays(now);
}

void NotificationManager::ScheduleNextDay(const LocalTime& now) {
    if (GameData::IsClear() < 4) {
        Cancel(kIdNextDay);
        return;
    }
    Schedule(kIdNextDay, "firstFever", LocalizingManager::GetStr("notification-saveRetention"),
             ns::ReminderFireUtcMs(now, 1, Zone()), "");
}

// The code goes into both the message the player reads and the data a tap brings back. With the
// chain used up, the cancel also withdraws an earlier reminder that still advertises a spent code.
void NotificationManager::ScheduleWeek(int id, const char* type, const std::vector<std::string>& chain,
                                       int days, const LocalTime& now) {
    const std::string code = GetCoupon(chain);
    if (code.empty()) {
        Cancel(id);
        return;
    }
    Schedule(id, type, kCouponPrefix + code, ns::ReminderFireUtcMs(now, days, Zone()), code);
}

void NotificationManager::ScheduleHoliday(const Holiday& holiday, const LocalTime& now) {
    if (!CouponManager::IsEnable(holiday.code)) {
        Cancel(holiday.id);
        return;
    }
    const CivilDate today{now.year, now.month, now.day};
    // Subtracting day numbers works across month and year ends: from 12-31 to 1-1 is 1.
    const std::int64_t days = ns::DaysFromCivil(holiday.Next(today)) - ns::DaysFromCivil(today);
    if (days <= 0) {
        Cancel(holiday.id);
        return;
    }
    Schedule(holiday.id, holiday.type, std::string(kCouponPrefix) + holiday.code,
             ns::ReminderFireUtcMs(now, static_cast<int>(days), Zone()), holiday.code);
}

void NotificationManager::ScheduleAllHolidays(const LocalTime& now) {
    for (const auto& h : Holidays()) ScheduleHoliday(h, now);
}

void NotificationManager::RequestEnable(std::function<void(bool granted)> onDone) {
    Init();
    Services::Notifications().RequestPermission([onDone = std::move(onDone)](bool granted) {
        // Stored before InitNotification, which consults the option and, after an earlier refusal,
        // would otherwise cancel instead of schedule.
        GameData::SetOptionNotifi(granted);
        if (granted) InitNotification();
        if (onDone) onDone(granted);
    });
}

// The fire time keeps two reminders of the same type and code distinct, which OnResume needs to
// tell a new tap from an old one.
std::string NotificationManager::MakeData(const std::string& type, const std::string& coupon,
                                          std::int64_t fire_utc_ms) {
    // Rounds down below zero too, where plain division would round towards it: -1500 ms gives
    // -(2499 / 1000) = -2.
    const std::int64_t seconds = fire_utc_ms >= 0 ? fire_utc_ms / 1000 : -((-fire_utc_ms + 999) / 1000);
    return type + "\t" + coupon + "\t" + std::to_string(seconds);
}

void NotificationManager::Schedule(int id, const std::string& type, const std::string& message,
                                   std::int64_t fire_utc_ms, const std::string& coupon) {
    if (!ready) return;
    NotificationService& service = Services::Notifications();
    service.Cancel(id);
    LocalNotification n;
    n.id = id;
    n.title = kTitle;
    n.text = message;
    n.data = MakeData(type, coupon, fire_utc_ms);
    n.fire_utc_ms = fire_utc_ms;
    service.Schedule(n);
}

void NotificationManager::Cancel(int id) {
    if (!ready) return;
    Services::Notifications().Cancel(id);
}

std::string NotificationManager::GetCoupon(const std::vector<std::string>& chain) {
    for (const auto& code : chain)
        if (CouponManager::IsEnable(code)) return code;
    return "";
}

// Renews the series that fired, counting from now: saturdayFever2 arriving on a Saturday is set 7
// + 7 = 14 days ahead. Types that match nothing are ignored.
void NotificationManager::OnReceived(const LocalNotification& notification) {
    const std::string type = SplitTabs(notification.data).front();
    const LocalTime now = Services::Clock().LocalNow();
    if (IsSwitchedOff()) return;
    if (type == "firstFever") {
        ScheduleNextDay(now);
    } else if (type == "secondFever") {
        ScheduleWeek(kIdTwoDays, "secondFever", ChainD2, 2, now);
    } else if (type == "saturdayFever" || type == "saturdayFever2") {
        const int d = ns::DaysUntil(now.weekday, kSaturday) + (type == "saturdayFever2" ? 7 : 0);
        ScheduleWeek(type == "saturdayFever" ? kIdSaturday : kIdSaturday2, type.c_str(), ChainSaturday, d,
                     now);
    } else if (type == "sunday" || type == "sunday2") {
        const int d = ns::DaysUntil(now.weekday, kSunday) + (type == "sunday2" ? 7 : 0);
        ScheduleWeek(type == "sunday" ? kIdSunday : kIdSunday2, type.c_str(), ChainSunday, d, now);
    } else {
        for (const auto& h : Holidays())
            if (type == h.type) {
                // One match renews the whole table; as Schedule replaces by id, this leaves no
                // duplicates.
                ScheduleAllHolidays(now);
                break;
            }
    }
}

void NotificationManager::CheckResume() {
    Services::Notifications().LastResponded([](std::optional<LocalNotification> tapped) {
        if (tapped) OnResume(tapped->data);
    });
}

void NotificationManager::OnResume(const std::string& data) {
    const std::vector<std::string> parts = SplitTabs(data);
    const std::string& type = parts[0];
    if (type.empty()) return;
    PreferencesStore& prefs = Services::Prefs();
    if (data == prefs.GetString(kLastTapKey, "")) return;  // handled on an earlier resume
    // Recorded and flushed before acting, so the same tap reported again, even after a restart, is
    // not handled twice.
    prefs.SetString(kLastTapKey, data);
    prefs.Flush();
    FirebaseAnalyticsManager::Log("LocalNitification-" + type + "-checkin");
    const std::string coupon = parts.size() > 1 ? parts[1] : "";
    const bool on_game = links::SceneName() == "game";
    // A coupon takes precedence over the type. Outside the game scene the code or flag just waits
    // until CheckResumed runs.
    if (!coupon.empty()) {
        PopupCoupon::ready_coupon = coupon;
        if (on_game) PopupCoupon::CheckResumed();
    } else if (type == "firstFever") {
        attendance_from_notification = true;
        if (on_game) HandleAttendanceRequest();
    }
    Services::Notifications().ClearBadge();
}

void NotificationManager::HandleAttendanceRequest() {
    if (!attendance_from_notification) return;
    // Lowered before the hook runs, so a nested call finds nothing to do. With no hook set, the
    // request is dropped, not kept.
    attendance_from_notification = false;
    if (check_attendance_from_notification) {
        Log::Info("notify", "the next-day reminder opens the attendance calendar");
        check_attendance_from_notification();
    } else {
        Log::Warn("notify", "the next-day reminder was tapped, but there is no attendance calendar to open");
    }
}

void NotificationManager::CheckResumed() {
    PopupCoupon::CheckResumed();
    HandleAttendanceRequest();
}

}  // namespace wobble
