/*
 * Mounts the routes, binds the port and then listens on a thread of its own, with the constructor
 * waiting until the accept loop runs or has ended.
 */
#include "tests/support/RunningService.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

#include "service/ServerLimits.h"

namespace wobble::test {

RunningService::RunningService(std::unique_ptr<httplib::Server> server,
                               const service::ServiceOptions& options,
                               const std::function<void(httplib::Server&)>& more)
    : server_(std::move(server)) {
    service::MountRoutes(*server_, options);
    if (more) more(*server_);
    port_ = service::BindWithBacklog(*server_, "127.0.0.1", 0, service::ServerLimits{}.listen_backlog);
    // Thrown before the thread starts, so there is nothing to join.
    if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        ended_ = true;
    });
    while (!server_->is_running() && !ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RunningService::~RunningService() {
    // The listening call returns only once the server stops, so stop must come before join.
    server_->stop();
    thread_.join();
}

}  // namespace wobble::test
