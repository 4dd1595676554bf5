#pragma once
// Runs an httplib server with the service's routes on 127.0.0.1, on a free port, until destroyed.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "service/ServiceRoutes.h"

namespace httplib {
class Server;
}

namespace wobble::test {

class RunningService {
public:
    // Accepting connections when it returns; throws std::runtime_error if no port could be bound.
    // `more` mounts further routes (the store's) before the port opens.
    RunningService(std::unique_ptr<httplib::Server> server, const service::ServiceOptions& options,
                   const std::function<void(httplib::Server&)>& more = nullptr);
    ~RunningService();
    RunningService(const RunningService&) = delete;
    RunningService& operator=(const RunningService&) = delete;

    int Port() const { return port_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
    int port_ = -1;
};

}  // namespace wobble::test
