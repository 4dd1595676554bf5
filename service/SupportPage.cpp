/*
 * Answers GET /support with one constant HTML body, handed to HtmlPage together with its title and
 * colour, so nothing is read from disk or worked out per request.
 */
#include "service/SupportPage.h"

#include <httplib.h>

#include "service/HtmlPage.h"

namespace wobble::service {

namespace {
// A raw string, so the quotes in the markup need no escaping. It is a fragment without html or
// head elements of its own.
constexpr const char* kBody = R"(<h1>Help desk</h1>
<p>Something not right with your chick? Here are the answers we give most often.</p>
<h2>My daily reward did not arrive</h2>
<p>Each day's reward can be claimed once per day, counted in UTC. If your device's clock was changed,
the calendar waits until the next real day.</p>
<h2>My gold or gems are gone</h2>
<p>Everything is saved on your device. Reinstalling the game or clearing its data starts a new chick.</p>
<h2>A purchase did not arrive</h2>
<p>Restart the game with a network connection: open orders are delivered again on the next start.</p>
<a class="button" href="mailto:help@wobbleroo.example?subject=Wobble%20Roo%20help">Write to us</a>
)";
}  // namespace

void MountSupportPage(httplib::Server& server) {
    // The handler captures nothing and ignores the request, so a query string changes nothing.
    server.Get("/support", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(HtmlPage("Help desk", "#FFC53D", kBody), "text/html; charset=utf-8");
    });
}

}  // namespace wobble::service
