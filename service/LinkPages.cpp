#include "service/LinkPages.h"

#include <string>

#include <httplib.h>

namespace wobble::service {

namespace {
constexpr const char* kHead = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Wobble Roo - %TITLE%</title>
<style>
  body { margin: 0; background: #BFE7FF; font-family: "Noto Sans", sans-serif; color: #5A3E2B; }
  main { max-width: 560px; margin: 24px auto; background: #FFFFFF; border: 5px solid #5A3E2B;
         border-radius: 32px; padding: 24px 28px; }
  h1 { margin: 0 0 12px; background: %COLOUR%; color: #FFFFFF; border: 4px solid #5A3E2B;
       border-radius: 20px; padding: 8px 16px; text-shadow: 0 2px 0 #5A3E2B; font-size: 28px; }
  .card { background: #FFF6E0; border: 4px solid #5A3E2B; border-radius: 22px; padding: 12px 16px; margin: 12px 0; }
  .card b { display: block; font-size: 18px; }
  p { margin: 0 0 8px; line-height: 1.45; }
</style>
</head>
<body>
<main>
)";
constexpr const char* kTail = "</main>\n</body>\n</html>\n";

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

std::string Page(const char* title, const char* colour, const char* body) {
    std::string head = kHead;
    head.replace(head.find("%TITLE%"), 7, title);
    head.replace(head.find("%COLOUR%"), 8, colour);
    return head + body + kTail;
}
}  // namespace

void MountLinkPages(httplib::Server& server) {
    server.Get("/channel", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(Page("Videos", "#FF5E5B", kChannel), "text/html; charset=utf-8");
    });
    server.Get("/community", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(Page("Community", "#5AC8FA", kCommunity), "text/html; charset=utf-8");
    });
}

}  // namespace wobble::service
