#pragma once
// The help desk's page, which the game's help-desk question opens in the browser.
namespace httplib {
class Server;
}

namespace wobble::service {

// Adds GET /support: a small self-contained HTML page.
void MountSupportPage(httplib::Server& server);

}  // namespace wobble::service
