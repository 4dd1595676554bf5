#pragma once
// The routes of wobble-service, mountable on any httplib server (the real one and the tests').
namespace httplib {
class Server;
}

namespace wobble::service {

struct ServiceOptions {};

void MountRoutes(httplib::Server& server, const ServiceOptions& options);

}  // namespace wobble::service
