#pragma once
// The plain-HTTP server of wobble-service: httplib's routing and answers, with the connection loop its
// own so that a request must arrive whole by a deadline, however steadily it trickles in, and an idle
// kept-alive connection ends at once when the service stops.
#include <httplib.h>

#include <functional>
#include <string>

#include "service/ServerLimits.h"

namespace wobble::service {

class ServiceServer : public httplib::Server {
public:
    explicit ServiceServer(const ServerLimits& limits = {});

    // Told about each connection dropped for a request that missed its deadline: the client's address.
    std::function<void(const std::string& remote_addr)> on_deadline_missed;

    const ServerLimits& Limits() const { return limits_; }

private:
    bool process_and_close_socket(socket_t sock) override;

    ServerLimits limits_;
};

}  // namespace wobble::service
