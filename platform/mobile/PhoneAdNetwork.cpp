/*
 * Keeps a table of ads by id and relays SDK results to whoever loaded, subscribed to or showed
 * them. Add creates an entry, FinishLoad marks it loaded or erases it, BeginShow stores the reward
 * callback, and Dispatch delivers events until Forget removes the entry. Results for an id no
 * longer in the table are dropped.
 */
#include "platform/mobile/PhoneAdNetwork.h"

#include <algorithm>

#include "platform/Log.h"

namespace wobble {

bool PhoneAdNetwork::CanShow(AdId ad) const {
    auto it = ads_.find(ad);
    return it != ads_.end() && it->second.format != AdFormat::Banner && it->second.loaded && !it->second.shown;
}

void PhoneAdNetwork::Subscribe(AdId ad, AdEvents events) {
    if (auto it = ads_.find(ad); it != ads_.end()) it->second.events = std::move(events);
}

void PhoneAdNetwork::Unsubscribe(AdId ad) {
    if (auto it = ads_.find(ad); it != ads_.end()) it->second.events = {};
}

void PhoneAdNetwork::Dispatch(AdId ad, const std::string& event, const std::string& detail,
                              std::int64_t value_micros) {
    auto it = ads_.find(ad);
    if (it == ads_.end()) return;  // destroyed meanwhile
    const AdEvents& e = it->second.events;
    if (event == "opened" && e.opened) e.opened();
    if (event == "closed" && e.closed) e.closed();
    if (event == "failed_to_show" && e.failed_to_show) e.failed_to_show(detail);
    if (event == "impression" && e.impression) e.impression();
    if (event == "clicked" && e.clicked) e.clicked();
    if (event == "paid" && e.paid) e.paid(value_micros);
    if (event == "loaded" && e.loaded) e.loaded();
    if (event == "load_failed" && e.load_failed) e.load_failed(detail);
    if (event == "reward" && it->second.reward) {
        // Once: an SDK that reports the reward again pays nothing more.
        auto reward = std::move(it->second.reward);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly to make
        // the test above fail next time.
        it->second.reward = nullptr;
        reward();
    }
}

void PhoneAdNetwork::FinishLoad(AdId ad, const std::string& error) {
    auto it = ads_.find(ad);
    if (it == ads_.end()) return;  // destroyed while loading
    // Moved out first because a failed load erases the entry. Calling it last means the callback
    // finds the table already updated.
    LoadDone done = std::move(it->second.load_done);
    if (error.empty()) {
        it->second.loaded = true;
    } else {
        ads_.erase(it);
    }
    if (done) done(error.empty() ? ad : 0, error);
}

void PhoneAdNetwork::SetBannerHeight(AdId banner, float height, float screen_w, float screen_h) {
    // A late height report for a forgotten banner must not bring back the height that Forget
    // cleared.
    if (!ads_.count(banner)) return;
    // The 640 x 1136 canvas is letterboxed into the screen.
    const float per_unit = std::min(screen_w / 640.0f, screen_h / 1136.0f);
    // On a 1280 x 2400 screen the smaller ratio is 2, so a banner 200 high takes 100 canvas units.
    banner_height_ = per_unit > 0 ? height / per_unit : 0;
}

AdId PhoneAdNetwork::Add(AdFormat format, LoadDone load_done) {
    // Ids count upwards, so a late callback for a forgotten ad does not reach a newer one.
    Ad& ad = ads_[++last_id_];
    ad.format = format;
    ad.load_done = std::move(load_done);
    return last_id_;
}

bool PhoneAdNetwork::BeginShow(AdId ad, std::function<void()> reward_earned) {
    if (!CanShow(ad)) {
        Log::Warn("ads", "show of an ad that is not ready; ignored");
        return false;
    }
    Ad& a = ads_[ad];
    // CanShow refuses an ad once this is set, so a second show is turned away.
    a.shown = true;
    a.reward = std::move(reward_earned);
    return true;
}

bool PhoneAdNetwork::Forget(AdId ad) {
    auto it = ads_.find(ad);
    if (it == ads_.end()) return false;
    if (it->second.format == AdFormat::Banner) banner_height_ = 0;
    ads_.erase(it);
    return true;
}

}  // namespace wobble
