/*
 * Stands in for a phone's notification service, with a JSON file as its memory. pending_ holds
 * what has yet to fire, sorted by id, and delivered_ what has fired. The constructor loads both,
 * sorts out what fell due meanwhile, finds the tapped entry and then starts a repeating check on
 * the frame loop. That check, DeliverDue, moves due entries across, saves, and tells listeners
 * through OnReceived. Schedule and Cancel edit pending_ and rewrite the whole file.
 */
#include "platform/NotificationDesktop.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/DeviceClock.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/SimScenario.h"

namespace wobble {

namespace {

using json = nlohmann::ordered_json;

// JSON quoting keeps line breaks and control characters escaped in the log. Without the replace
// handler, invalid UTF-8 would make dump throw.
std::string Quoted(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// fire_local is there for a reader; FromJson takes the time from fire_utc_ms alone. The offset is
// asked for the moment of firing, not for now, so a clock change in between is respected.
json ToJson(const LocalNotification& n, const DeviceClock& clock) {
    return {{"id", n.id},
            {"title", n.title},
            {"text", n.text},
            {"fire_local", DesktopNotificationService::LocalTimeText(
                               n.fire_utc_ms, clock.UtcOffsetMinutesAt(n.fire_utc_ms))},
            {"fire_utc_ms", n.fire_utc_ms},
            {"data", n.data}};
}

// One entry of the file; nullopt for an entry that lacks a field or has one of the wrong kind.
std::optional<LocalNotification> FromJson(const json& j) {
    if (!j.is_object()) return std::nullopt;
    auto text = [&j](const char* key) -> std::optional<std::string> {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto id = j.find("id");
    auto fire = j.find("fire_utc_ms");
    // Integer kinds only: a time written as 5.0 is refused like a missing one.
    if (id == j.end() || !id->is_number_integer() || fire == j.end() || !fire->is_number_integer())
        return std::nullopt;
    auto title = text("title"), body = text("text"), data = text("data");
    if (!title || !body || !data) return std::nullopt;
    LocalNotification n;
    n.id = id->get<int>();
    n.fire_utc_ms = fire->get<std::int64_t>();
    n.title = *title;
    n.text = *body;
    n.data = *data;
    return n;
}

// A missing list counts as empty, and a bad entry costs only itself; the others are still read.
void ReadList(const json& root, const char* key, std::vector<LocalNotification>& out) {
    auto it = root.find(key);
    if (it == root.end() || !it->is_array()) return;
    for (const auto& entry : *it) {
        if (auto n = FromJson(entry))
            out.push_back(*n);
        else
            Log::Warn("notify", std::string("skipped an unreadable entry of \"") + key + "\"");
    }
}

bool ById(const LocalNotification& a, const LocalNotification& b) {
    return a.id < b.id;
}

}  // namespace

std::string DesktopNotificationService::LocalTimeText(std::int64_t utc_ms, int utc_offset_minutes) {
    const LocalTime t = CivilFromUtcMs(utc_ms, utc_offset_minutes);
    // The sign is printed separately, so the division works on a positive number: -210 gives 3 and
    // 30, printed "-03:30".
    const int off = utc_offset_minutes < 0 ? -utc_offset_minutes : utc_offset_minutes;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, utc_offset_minutes < 0 ? '-' : '+', off / 60, off % 60);
    return buf;
}

DesktopNotificationService::DesktopNotificationService(Options options, FrameLoop& loop,
                                                       const DeviceClock& clock, SimScenario& sim)
    : options_(std::move(options)), loop_(loop), clock_(clock), sim_(sim) {
    Load();
    // What fell due while no game ran went to the tray then, not to a running game.
    const std::int64_t now = clock_.UtcNowMs();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->fire_utc_ms > now) {
            ++it;
            continue;
        }
        // This move is not saved at once. Until the next Write, a new start works it out again
        // from the same times.
        delivered_.push_back(*it);
        it = pending_.erase(it);
    }
    if (options_.tapped_id) {
        const int id = *options_.tapped_id;
        // The delivered list is searched first, so an id present in both lists means the one
        // already shown. A pending match is removed as well and will not fire later.
        for (auto* list : {&delivered_, &pending_}) {
            auto it = std::find_if(list->begin(), list->end(), [id](const auto& n) { return n.id == id; });
            if (it == list->end()) continue;
            tapped_ = *it;
            list->erase(it);
            break;
        }
        if (tapped_) {
            Log::Info("notify", "started by a tap on notification " + std::to_string(id) + ": " +
                                    Quoted(tapped_->text));
            // Saved now, so the next start no longer finds the entry that was tapped.
            Write();
        } else {
            Log::Warn("notify", "--tap-notification " + std::to_string(id) + ": no such notification in " +
                                    options_.path + "; starting as usual");
        }
    }
    // Unscaled time keeps notifications coming when the game's time scale is zero. A paused loop
    // runs no timers; entries that fall due then are delivered at the first check after resuming,
    // because DeliverDue compares against the clock.
    check_timer_ = loop_.Repeat(
        kCheckInterval_sec, kCheckInterval_sec, [this] { DeliverDue(); }, TimeKind::Unscaled);
}

DesktopNotificationService::~DesktopNotificationService() {
    // The timer's callback holds this, so it must not outlive the service. The loop therefore has
    // to outlive it.
    loop_.Cancel(check_timer_);
}

void DesktopNotificationService::Load() {
    std::ifstream in(options_.path, std::ios::binary);
    if (!in) return;  // nothing scheduled yet
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    // With exceptions off, a parse error comes back as a discarded value. An empty file ends up
    // here too and is moved aside.
    const json root = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        // Kept for a person to look at; the game starts with nothing scheduled.
        const std::string aside = options_.path + ".unreadable";
        std::error_code ec;
        std::filesystem::rename(options_.path, aside, ec);
        Log::Error("notify", options_.path + " is not a notification list; moved to " + aside +
                                 (ec ? " (failed: " + ec.message() + ")" : ""));
        return;
    }
    ReadList(root, "notifications", pending_);
    ReadList(root, "delivered", delivered_);
    // Schedule inserts by binary search and depends on this order, which the file does not
    // guarantee. delivered_ stays in the order of arrival.
    std::sort(pending_.begin(), pending_.end(), ById);
}

void DesktopNotificationService::Write() {
    json pending = json::array(), delivered = json::array();
    for (const auto& n : pending_) pending.push_back(ToJson(n, clock_));
    for (const auto& n : delivered_) delivered.push_back(ToJson(n, clock_));
    // Load does not read the channel back, and SetupChannel does not save by itself; the next
    // Write carries whatever channel is set by then.
    const json root = {{"channel", {{"id", channel_.id}, {"name", channel_.name}}},
                       {"notifications", pending},
                       {"delivered", delivered}};
    const std::string text = root.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
    // The whole list goes to a temporary file first; the rename swaps it in at once.
    const std::string temp = options_.path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // The call stands before "&& ok" so that it runs even after an earlier failure; for fclose
        // below, that is what releases the handle. Closing can also report a late write error, so
        // the rename waits for its result.
        ok = std::fflush(f) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, options_.path, ec);
    if (!ok || ec) {
        // The old file stays as it was. The lists in memory are still complete, so a later Write
        // that succeeds brings it up to date.
        std::filesystem::remove(temp, ec);
        Log::Error("notify", "cannot write " + options_.path + "; the list there is out of date");
    }
}

void DesktopNotificationService::SetupChannel(const NotificationChannel& channel) {
    channel_ = channel;
    Log::Info("notify", "channel " + Quoted(channel.id) + " ready");
}

void DesktopNotificationService::RequestPermission(std::function<void(bool granted)> done) {
    const std::string answer = sim_.Next(kPermissionName, options_.grant_by_default ? "granted" : "denied");
    // Only the exact word "granted" grants; an unknown answer refuses and is logged.
    const bool granted = answer == "granted";
    if (!granted && answer != "denied")
        Log::Warn("notify", "scenario answer " + Quoted(answer) + " for " + kPermissionName +
                                " is neither granted nor denied; refusing");
    Log::Info("notify", std::string("permission ") + (granted ? "granted" : "refused"));
    // The answer comes from a later timer pass, never from inside this call, so the caller can
    // finish its own setup first. The lambda captures no this and may run after the service is
    // gone.
    loop_.Delay(0, [done = std::move(done), granted] {
        if (done) done(granted);
    });
}

void DesktopNotificationService::Schedule(const LocalNotification& notification) {
    // An id is pending at most once: scheduling it again replaces the earlier entry. A time
    // already past is accepted and fires at the next check.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const auto& n) { return n.id == notification.id; }),
                   pending_.end());
    pending_.insert(std::upper_bound(pending_.begin(), pending_.end(), notification, ById), notification);
    Write();
}

void DesktopNotificationService::Cancel(int id) {
    const auto before = pending_.size();
    pending_.erase(
        std::remove_if(pending_.begin(), pending_.end(), [id](const auto& n) { return n.id == id; }),
        pending_.end());
    // An unknown id changes nothing and spares the file a rewrite. Delivered entries are not
    // touched.
    if (pending_.size() != before) Write();
}

void DesktopNotificationService::LastResponded(std::function<void(std::optional<LocalNotification>)> done) {
    // The tapped entry is copied and kept, so repeated calls give the same answer; it is empty
    // when no tap started the game.
    loop_.Delay(0, [done = std::move(done), tapped = tapped_] {
        if (done) done(tapped);
    });
}

void DesktopNotificationService::DeliverDue() {
    const std::int64_t now = clock_.UtcNowMs();
    // Due entries are gathered in a list of their own, because a listener of OnReceived may call
    // Schedule or Cancel and so change pending_ while the last loop runs.
    std::vector<LocalNotification> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->fire_utc_ms <= now) {
            due.push_back(*it);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    if (due.empty()) return;
    for (const auto& n : due) {
        // Keeps one delivered entry per id, the latest, at the end.
        delivered_.erase(
            std::remove_if(delivered_.begin(), delivered_.end(), [&](const auto& d) { return d.id == n.id; }),
            delivered_.end());
        delivered_.push_back(n);
    }
    // Saved before anything is shown or announced, so a crash in a listener does not deliver the
    // same entries again on the next start.
    Write();
    for (const auto& n : due) {
        const bool shown = options_.show && options_.show(n);
        Log::Info("notify", "notification " + std::to_string(n.id) + " fell due" +
                                (shown ? " and was shown: " : " (logged only): ") + Quoted(n.title) + " " +
                                Quoted(n.text));
        OnReceived.Invoke(n);
    }
}

bool ShowWithNotifySend(const LocalNotification& notification) {
    static std::vector<pid_t> running;
    // Collects helper processes that have ended, which would otherwise stay as zombies. waitpid
    // gives 0 for one still running; an ended one, or an error, drops the pid from the list.
    std::erase_if(running, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
    // The search runs once, on the first call, and its result is kept for the life of the process,
    // even when nothing was found.
    static const std::string program = [] {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        std::size_t start = 0;
        while (start <= dirs.size()) {
            const std::size_t end = std::min(dirs.find(':', start), dirs.size());
            const std::filesystem::path candidate =
                std::filesystem::path(dirs.substr(start, end - start)) / "notify-send";
            std::error_code ec;
            // An empty PATH entry is skipped. For "/usr/bin:/bin", end is 8 and then 13; start
            // becomes 14, past the size of 13, and the loop stops.
            if (end > start && std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
            start = end + 1;
        }
        return std::string();
    }();
    if (program.empty()) return false;
    // "--" ends the options, so a title that begins with a dash is still taken as text. No shell
    // is involved, so nothing needs quoting.
    std::vector<std::string> args = {program, "--app-name=Wobble Roo", "--", notification.title,
                                     notification.text};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    running.push_back(pid);
    // True means the helper started; its own exit status is not looked at.
    return true;
}

}  // namespace wobble
