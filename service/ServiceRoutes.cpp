#include "service/ServiceRoutes.h"

#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "service/LinkPages.h"
#include "service/SupportPage.h"

namespace wobble::service {

std::int64_t SystemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void MountRoutes(httplib::Server& server, const ServiceOptions& options) {
    auto now_ms = options.now_ms ? options.now_ms : std::function<std::int64_t()>(&SystemNowMs);
    // The game adds a "dummy" query value to defeat caches on the way; it carries nothing, so it is ignored.
    server.Get(R"(/server/timestamp\.php)", [now_ms](const httplib::Request&, httplib::Response& response) {
        const nlohmann::json body = {{"Result", {{"Timestamp", now_ms()}}}};
        // A cached time is a wrong time.
        response.set_header("Cache-Control", "no-store");
        response.set_content(body.dump(), "application/json");
    });
    MountCouponRoute(server, options.coupons);
    MountPromotionRoutes(server, options.promotion, options.scheme);
    MountSupportPage(server);
    MountLinkPages(server);
}

}  // namespace wobble::service
