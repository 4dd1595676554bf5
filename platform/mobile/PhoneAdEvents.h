#pragma once
// An ad SDK's callback, named as ads.jsonl names them ("opened", "closed", "failed_to_show",
// "impression", "clicked", "paid", "loaded", "load_failed"), passed to the game's subscription.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/AdNetwork.h"

namespace wobble {

inline void DispatchAdEvent(const AdEvents& e, const std::string& event, const std::string& detail,
                            std::int64_t value_micros) {
    if (event == "opened" && e.opened) e.opened();
    if (event == "closed" && e.closed) e.closed();
    if (event == "failed_to_show" && e.failed_to_show) e.failed_to_show(detail);
    if (event == "impression" && e.impression) e.impression();
    if (event == "clicked" && e.clicked) e.clicked();
    if (event == "paid" && e.paid) e.paid(value_micros);
    if (event == "loaded" && e.loaded) e.loaded();
    if (event == "load_failed" && e.load_failed) e.load_failed(detail);
}

// A banner's height on screen (pixels or points, as the screen's size) in canvas units: the 640 x 1136
// canvas is letterboxed into the screen. 0 for a screen of no size.
inline float BannerCanvasHeight(float height, float screen_w, float screen_h) {
    const float per_unit = std::min(screen_w / 640.0f, screen_h / 1136.0f);
    return per_unit > 0 ? height / per_unit : 0;
}

}  // namespace wobble
