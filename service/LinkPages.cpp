/*
 * Serves two fixed pages, each made by wrapping a constant piece of HTML in the shared page
 * layout.
 */
#include "service/LinkPages.h"

#include <string>

#include <httplib.h>

#include "service/HtmlPage.h"

namespace wobble::service {

namespace {
// This is the inside of the card only. It brings its own h1 because HtmlPage adds no heading, and
// its "card" class is styled there.
constexpr const char* kChannel = R"(<h1>Wobble Roo on video</h1>
<p>Short films of our chick's days: new hats, ball games and bike rides through the can factory.</p>
<div class="card"><b>The big bike ride</b><p>Pedalling all the way into the machine, and out as a golden can.</p></div>
<div class="card"><b>Dance night</b><p>Stage lights, a bow tie and the wobbliest moves in the room.</p></div>
<div class="card"><b>Nap time</b><p>Four minutes of a very sleepy chick in its nest.</p></div>
)";

constexpr const char* kCommunity = R"(<h1>The Wobble Roo community</h1>
<p>Show off your chick's best outfit, swap coupon news and tell us what the next hat should be.</p>
<div class="card"><b>Outfit of the week</b><p>A crown, sparkle eyes and a guitar won this week's vote.</p></div>
<div class="card"><b>Tips from players</b><p>Keep your chick fed and clean: a premium chick's cans pay five times as much.</p></div>
)";

}  // namespace

// The handlers capture nothing, as the constants live as long as the program, and the page is put
// together anew for each request. "Videos" names the tab, giving "Wobble Roo - Videos", while the
// heading comes from the constant.
void MountLinkPages(httplib::Server& server) {
    server.Get("/channel", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(HtmlPage("Videos", "#FF5E5B", kChannel), "text/html; charset=utf-8");
    });
    server.Get("/community", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(HtmlPage("Community", "#5AC8FA", kCommunity), "text/html; charset=utf-8");
    });
}

}  // namespace wobble::service
