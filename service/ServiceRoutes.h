#pragma once
// The routes of wobble-service, mountable on any httplib server (the real one and the tests').
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "service/CouponTable.h"
#include "service/PromotionRoutes.h"

namespace httplib {
class Server;
}

namespace wobble::service {

struct ServiceOptions {
    // Milliseconds since 1970-01-01 UTC for the time endpoint; empty means the system clock.
    std::function<std::int64_t()> now_ms;
    // The coupon endpoint's codes; empty: every code is worth 0.
    std::shared_ptr<const CouponTable> coupons = nullptr;
    // The package list and the pictures; empty: an empty list and no pictures.
    std::shared_ptr<const PromotionContent> promotion = nullptr;
    // The scheme of the addresses the package list points to (the service's own).
    std::string scheme = "http";
};

// Adds GET /server/timestamp.php, the coupon route and the help-desk page; any other path answers 404.
void MountRoutes(httplib::Server& server, const ServiceOptions& options);

// Milliseconds since 1970-01-01 UTC from the system clock.
std::int64_t SystemNowMs();

}  // namespace wobble::service
