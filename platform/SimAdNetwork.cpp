/*
 * Simulates an ad network and its consent form from a scenario. Loads and shows pick their outcome
 * when called, write it to a JSON-lines record and deliver results later through the frame loop.
 * Ads live in ads_ under rising ids; a full-screen ad must be loaded before it is shown, and
 * showing_ holds the one on screen. Delayed code finds its ad again by id, because it may have
 * been destroyed meanwhile. The overlay draws the cards, banner and form and passes taps back
 * here.
 */
#include "platform/SimAdNetwork.h"

#include <algorithm>
#include <cstdlib>

#include "platform/DeviceClock.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/SimScenario.h"

namespace wobble {

namespace {

// The spellings match those StatusFrom reads, so a recorded status can be used in a scenario as it
// stands.
const char* StatusName(ConsentStatus s) {
    switch (s) {
        case ConsentStatus::NotRequired:
            return "not_required";
        case ConsentStatus::Required:
            return "required";
        case ConsentStatus::Obtained:
            return "obtained";
        case ConsentStatus::Unknown:
            break;
    }
    return "unknown";
}

ConsentStatus StatusFrom(const std::string& s) {
    if (s == "not_required") return ConsentStatus::NotRequired;
    if (s == "required") return ConsentStatus::Required;
    if (s == "obtained") return ConsentStatus::Obtained;
    if (s != "unknown") Log::Warn("ads", "scenario: unknown consent status \"" + s + "\"; read as unknown");
    return ConsentStatus::Unknown;
}

// Builds the scenario key for one format and action: "ads.", the format's name, a dot, then "load"
// or "show".
std::string QueueName(AdFormat format, const char* what) {
    return std::string("ads.") + AdFormatName(format) + "." + what;
}

// A number of seconds from the scenario, or fallback when it is missing or not a sane number.
double Seconds(const std::string& text, double fallback) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be a number from 0 to 3600: "2.5" gives 2.5, while "2.5s" stops at the s
    // and gives the fallback. Writing !(v >= 0) also rejects NaN, which v < 0 would let through.
    if (text.empty() || end == text.c_str() || *end != '\0' || !(v >= 0) || v > 3600) return fallback;
    return v;
}

// An outcome with this prefix carries its delay in seconds: "late_reward:2" pays out two seconds
// after the ad closes.
constexpr const char* kLateReward = "late_reward:";

}  // namespace

SimAdNetwork::SimAdNetwork(const std::string& jsonl_path, FrameLoop& loop, const DeviceClock& clock,
                           SimScenario& sim, bool headless)
    : loop_(loop), clock_(clock), sim_(sim), headless_(headless), overlay_(loop) {
    if (!jsonl_path.empty()) {
        // Appending keeps the lines of earlier runs.
        out_.open(jsonl_path, std::ios::app);
        if (!out_) Log::Warn("ads", "cannot write " + jsonl_path + "; ad requests are not recorded");
    }
}

void SimAdNetwork::Record(const std::string& event, AdId ad, nlohmann::json fields) {
    if (!out_) return;
    nlohmann::json line = {{"time", clock_.UtcNowMs()}, {"event", event}};
    if (ad) {
        line["id"] = ad;
        // The format is known only while the ad is in ads_, so events that end an ad are recorded
        // before it is erased.
        if (const Ad* a = Find(ad)) line["format"] = AdFormatName(a->format);
    }
    // The event's own fields go in last and would replace a common key of the same name.
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    out_ << line.dump() << '\n';
    // Flushing each line lets a reader follow the events while the game runs.
    out_.flush();
}

void SimAdNetwork::Later(double delay_sec, std::function<void()> fn) {
    // Unscaled time keeps ads and consent moving when game time is slowed or stopped. Callbacks
    // that capture this need the object alive until they run.
    loop_.Delay(delay_sec, std::move(fn), TimeKind::Unscaled);
}

double SimAdNetwork::LoadDelay() {
    return Seconds(sim_.Peek("ads.load_delay_sec", ""), kDefaultLoadDelaySec);
}

// One scenario value covers all formats; without a valid one, each format has its own default.
double SimAdNetwork::Countdown(AdFormat format) {
    const double fallback = format == AdFormat::Rewarded  ? kRewardedSec
                            : format == AdFormat::AppOpen ? kOpeningSec
                                                          : kInterstitialSec;
    return Seconds(sim_.Peek("ads.countdown_sec", ""), fallback);
}

// The pointer is good only until the ad is erased. Look the ad up again after running a handler,
// which may call Destroy.
SimAdNetwork::Ad* SimAdNetwork::Find(AdId ad) {
    auto it = ads_.find(ad);
    return it == ads_.end() ? nullptr : &it->second;
}

bool SimAdNetwork::IsNetworkAvailable() const {
    return sim_.Peek("ads.network", "online") != "offline";
}

void SimAdNetwork::Initialize(std::function<void()> done) {
    const std::string answer = sim_.Next("ads.init", "ok");
    Record("initialize", 0, {{"answer", answer}});
    if (answer == "hang") return;  // an SDK that never reports back
    Later(LoadDelay(), [this, done = std::move(done)] {
        Record("initialized");
        if (done) done();
    });
}

void SimAdNetwork::Load(AdFormat format, const std::string& unit_id,
                        std::function<void(AdId, const std::string&)> done) {
    // Ids start at 1, which leaves 0 free to mean "no ad" in callbacks, in showing_ and in Record.
    const AdId id = ++last_id_;
    ads_[id] = Ad{format, unit_id, false, false, {}};
    // The outcome is fixed now, so answers go to loads in the order they were requested. While
    // offline the queue is not asked at all.
    const std::string answer = IsNetworkAvailable() ? sim_.Next(QueueName(format, "load"), "ok") : "offline";
    Record("load", id, {{"unit", unit_id}, {"personalised", consent_given_}});
    Later(LoadDelay(), [this, id, answer, done = std::move(done)] {
        Ad* ad = Find(id);
        if (!ad) {
            // Destroying an ad during its load still answers the caller, with id 0 and a reason.
            if (done) done(0, "destroyed");
            return;
        }
        if (answer == "ok") {
            ad->loaded = true;
            Record("loaded", id);
            if (done) done(id, "");
            return;
        }
        Record("load_failed", id, {{"error", answer}});
        // A failed ad is forgotten; the caller gets id 0 and must call Load again for a new one.
        ads_.erase(id);
        if (done) done(0, answer);
    });
}

AdId SimAdNetwork::CreateBanner(const std::string& unit_id) {
    const AdId id = ++last_id_;
    ads_[id] = Ad{AdFormat::Banner, unit_id, false, false, {}};
    Record("banner_create", id, {{"unit", unit_id}, {"position", "bottom"}});
    return id;
}

// Loads into an existing banner. Unlike a failed Load, a failure here keeps the ad, so the same id
// can be loaded again. If the banner is destroyed before the delay ends, nothing is reported.
void SimAdNetwork::LoadBanner(AdId banner) {
    if (!Find(banner)) return;
    const std::string answer =
        IsNetworkAvailable() ? sim_.Next(QueueName(AdFormat::Banner, "load"), "ok") : "offline";
    Record("load", banner, {{"personalised", consent_given_}});
    Later(LoadDelay(), [this, banner, answer] {
        Ad* ad = Find(banner);
        if (!ad) return;
        if (answer != "ok") {
            Record("load_failed", banner, {{"error", answer}});
            if (ad->events.load_failed) ad->events.load_failed(answer);
            return;
        }
        ad->loaded = true;
        banner_shown_ = banner;
        overlay_.ShowBanner([this, banner] {
            Record("clicked", banner);
            if (Ad* a = Find(banner); a && a->events.clicked) a->events.clicked();
        });
        Record("loaded", banner);
        if (ad->events.loaded) ad->events.loaded();
        // The loaded handler may have destroyed the banner, so ad cannot be used any more.
        if (Ad* a = Find(banner); a && a->events.impression) a->events.impression();
    });
}

float SimAdNetwork::BannerHeight() const {
    return banner_shown_ ? overlay_.BannerHeight() : 0;
}

// Banners never qualify, each ad can be shown once, and nothing can be shown while another
// full-screen ad is up.
bool SimAdNetwork::CanShow(AdId ad) const {
    auto it = ads_.find(ad);
    return it != ads_.end() && it->second.format != AdFormat::Banner && it->second.loaded &&
           !it->second.used && !showing_.ad;
}

void SimAdNetwork::Show(AdId id, std::function<void()> reward_earned) {
    Ad* ad = Find(id);
    if (!CanShow(id) || !ad) {
        Record("show", id, {{"answer", "not_ready"}});
        // The refusal reaches the handler from the loop, not from inside Show, as with a real
        // failure.
        Later(0, [this, id] {
            Record("failed_to_show", id, {{"error", "not ready"}});
            if (Ad* a = Find(id); a && a->events.failed_to_show) a->events.failed_to_show("not ready");
        });
        return;
    }
    // Set before the outcome is known, so an ad that fails to show is spent as well.
    ad->used = true;
    const std::string name = QueueName(ad->format, "show");
    // Decided before Next is called, so that taking the answer cannot affect whether the scenario
    // or the player closes the ad.
    const bool scripted = headless_ || sim_.Has(name);
    const std::string outcome = sim_.Next(name, "ok");
    Record("show", id, {{"answer", outcome}});
    if (outcome == "fail_show") {
        Later(0, [this, id] {
            Record("failed_to_show", id, {{"error", "fail_show"}});
            if (Ad* a = Find(id); a && a->events.failed_to_show) a->events.failed_to_show("fail_show");
        });
        return;
    }
    // Timers carry this number. If the player closes the ad early and another opens, the old
    // timers no longer match and do nothing.
    const std::uint64_t serial = ++show_serial_;
    showing_ = Showing{id, outcome, std::move(reward_earned), false, serial};
    const double sec = Countdown(ad->format);
    Later(0, [this, id] {
        Record("opened", id);
        // The ad is looked up before every event, since any of these handlers may destroy it.
        if (Ad* a = Find(id); a && a->events.opened) a->events.opened();
        if (Ad* a = Find(id); a && a->events.impression) a->events.impression();
        if (Ad* a = Find(id); a && a->events.paid) a->events.paid(1500);
    });
    // The card gets an absolute end time on the same unscaled clock that Later uses, so its
    // countdown and CountdownOver agree.
    overlay_.ShowCard(
        ad->format, loop_.UnscaledTime() + sec, [this, serial] { EndShow(serial); },
        [this, id] {
            Record("clicked", id);
            if (Ad* a = Find(id); a && a->events.clicked) a->events.clicked();
        });
    const bool skip = outcome == "skip";
    // With a countdown of 5 seconds, a scripted "ok" earns at 5 and closes at 5.5. A scripted
    // "skip" closes at min(1.5, 2.5) = 1.5 and sets no countdown timer, so nothing is earned.
    if (!skip || !scripted) Later(sec, [this, serial] { CountdownOver(serial); });
    // The scenario plays the viewer: it watches to the end, or closes a skipped ad halfway.
    if (scripted) Later(skip ? std::min(1.5, sec / 2) : sec + 0.5, [this, serial] { EndShow(serial); });
}

// Grants the reward when the countdown ends with the ad still open. Other formats leave earned
// false, and the earned flag stops a second payout.
void SimAdNetwork::CountdownOver(std::uint64_t serial) {
    if (showing_.serial != serial || !showing_.ad) return;
    Ad* ad = Find(showing_.ad);
    if (!ad || ad->format != AdFormat::Rewarded || showing_.earned) return;
    showing_.earned = true;
    overlay_.MarkRewardEarned();
    if (showing_.outcome.rfind(kLateReward, 0) == 0) return;  // the notice comes after the close
    Record("reward", showing_.ad);
    if (showing_.reward) showing_.reward();
}

// Closes the ad for a tap or for the scripted timer, whichever comes first; the later one finds
// the serial changed or no ad showing.
void SimAdNetwork::EndShow(std::uint64_t serial) {
    if (showing_.serial != serial || !showing_.ad) return;
    const Showing show = std::move(showing_);
    // Cleared before the closed handler runs, so that handler can already show the next ad.
    showing_ = Showing{};
    overlay_.HideCard();
    Record("closed", show.ad, {{"earned", show.earned}});
    if (Ad* a = Find(show.ad); a && a->events.closed) a->events.closed();
    if (show.earned && show.outcome.rfind(kLateReward, 0) == 0) {
        // With no valid number after the prefix, the delay is 0.5 seconds.
        const double late = Seconds(show.outcome.substr(std::string(kLateReward).size()), 0.5);
        // The task holds its own copy of the reward callback, so the reward arrives even if the
        // closed handler destroyed the ad.
        Later(late, [this, id = show.ad, reward = show.reward] {
            Record("reward", id, {{"late", true}});
            if (reward) reward();
        });
    }
}

void SimAdNetwork::Subscribe(AdId ad, AdEvents events) {
    // Replaces the whole set of handlers. Events look handlers up when they fire, so a change also
    // affects results already on their way.
    if (Ad* a = Find(ad)) a->events = std::move(events);
}

void SimAdNetwork::Unsubscribe(AdId ad) {
    if (Ad* a = Find(ad)) a->events = AdEvents{};
}

void SimAdNetwork::Destroy(AdId ad) {
    if (!Find(ad)) return;
    Record("destroy", ad);
    // Only the banner on screen takes the overlay down; destroying another one leaves it up.
    if (ad == banner_shown_) {
        overlay_.HideBanner();
        banner_shown_ = 0;
    }
    ads_.erase(ad);
}

void SimAdNetwork::RequestConsentInfoUpdate(bool under_age_of_consent,
                                            std::function<void(const std::string&)> done) {
    if (!IsNetworkAvailable()) {
        Record("consent_update", 0, {{"answer", "offline"}});
        Later(0, [done = std::move(done)] {
            if (done) done("offline");
        });
        return;
    }
    const std::string answer = sim_.Next("ads.consent.update", "ok");
    Record("consent_update", 0, {{"under_age_of_consent", under_age_of_consent}, {"answer", answer}});
    // "hang" leaves done uncalled, as in Initialize, to exercise a caller's own timeout.
    if (answer == "hang") return;
    Later(LoadDelay(), [this, answer, done = std::move(done)] {
        if (answer != "ok") {
            if (done) done("consent information could not be updated");
            return;
        }
        // A choice made in this run stays made.
        if (consent_status_ != ConsentStatus::Obtained) {
            consent_status_ = StatusFrom(sim_.Next("ads.consent.status", "not_required"));
            // Obtained in an earlier run: the form's answer is the choice made then.
            if (consent_status_ == ConsentStatus::Obtained)
                consent_given_ = sim_.Peek("ads.consent.form", "agree") == "agree";
        }
        Record("consent_status", 0, {{"status", StatusName(consent_status_)}});
        if (done) done("");
    });
}

bool SimAdNetwork::IsConsentFormAvailable() const {
    return consent_status_ == ConsentStatus::Required || consent_status_ == ConsentStatus::Obtained;
}

void SimAdNetwork::LoadAndShowConsentFormIfRequired(std::function<void(const std::string&)> done) {
    // Without a required choice this succeeds with an empty error and shows no form.
    if (consent_status_ != ConsentStatus::Required) {
        Later(0, [done = std::move(done)] {
            if (done) done("");
        });
        return;
    }
    const bool scripted = headless_ || sim_.Has("ads.consent.form");
    const std::string answer = sim_.Next("ads.consent.form", "agree");
    // "player" marks an answer that will come from a tap, which is not known yet.
    Record("consent_form", 0, {{"answer", scripted ? answer : "player"}});
    if (answer == "error") {
        Later(LoadDelay(), [done = std::move(done)] {
            if (done) done("the consent form could not be loaded");
        });
        return;
    }
    consent_done_ = std::move(done);
    // A tap is answered through Later, so HideConsent does not run inside the overlay's own
    // callback.
    overlay_.ShowConsent(
        [this](const std::string& word) { Later(0, [this, word] { AnswerConsent(word); }); });
    if (scripted) Later(kConsentAnswerSec, [this, answer] { AnswerConsent(answer); });
}

void SimAdNetwork::AnswerConsent(const std::string& answer) {
    if (!consent_done_) return;  // answered already
    // Taken out before it is called, so a tap and the scripted timer cannot both answer, and done
    // may open the form again.
    auto done = std::move(consent_done_);
    consent_done_ = nullptr;
    overlay_.HideConsent();
    // Any other word closes the form but leaves the status at Required, so the next request shows
    // it again.
    if (answer == "agree" || answer == "refuse") {
        consent_status_ = ConsentStatus::Obtained;
        consent_given_ = answer == "agree";
    }
    Record("consent_answer", 0,
           {{"answer", answer}, {"status", StatusName(consent_status_)}, {"consent", consent_given_}});
    done("");
}

void SimAdNetwork::SetMediationConsent(const std::string& key, bool value) {
    // The value is only recorded; it changes neither consent_given_ nor later loads.
    Record("mediation_consent", 0, {{"key", key}, {"value", value}});
}

}  // namespace wobble
