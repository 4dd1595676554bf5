#pragma once
// The game's video channel and community pages, which the shop's and the options' bonus links open in
// the browser on the desktop.
namespace httplib {
class Server;
}

namespace wobble::service {

// Adds GET /channel and GET /community: small self-contained HTML pages.
void MountLinkPages(httplib::Server& server);

}  // namespace wobble::service
