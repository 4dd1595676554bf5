#include "service/SupportPage.h"

#include <httplib.h>

namespace wobble::service {

namespace {
constexpr const char* kPage = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Wobble Roo - Help desk</title>
<style>
  body { margin: 0; background: #BFE7FF; font-family: "Noto Sans", sans-serif; color: #5A3E2B; }
  main { max-width: 560px; margin: 24px auto; background: #FFFFFF; border: 5px solid #5A3E2B;
         border-radius: 32px; padding: 24px 28px; }
  h1 { margin: 0 0 12px; background: #FFC53D; color: #FFFFFF; border: 4px solid #5A3E2B;
       border-radius: 20px; padding: 8px 16px; text-shadow: 0 2px 0 #5A3E2B; font-size: 28px; }
  h2 { font-size: 19px; margin: 20px 0 4px; }
  p { margin: 0 0 8px; line-height: 1.45; }
  a.button { display: inline-block; margin-top: 16px; background: #7BD389; color: #FFFFFF; font-weight: bold;
             border: 4px solid #5A3E2B; border-radius: 24px; padding: 10px 22px; text-decoration: none; }
</style>
</head>
<body>
<main>
<h1>Help desk</h1>
<p>Something not right with your chick? Here are the answers we give most often.</p>
<h2>My daily reward did not arrive</h2>
<p>Each day's reward can be claimed once per day, counted in UTC. If your device's clock was changed,
the calendar waits until the next real day.</p>
<h2>My gold or gems are gone</h2>
<p>Everything is saved on your device. Reinstalling the game or clearing its data starts a new chick.</p>
<h2>A purchase did not arrive</h2>
<p>Restart the game with a network connection: open orders are delivered again on the next start.</p>
<a class="button" href="mailto:help@wobbleroo.example?subject=Wobble%20Roo%20help">Write to us</a>
</main>
</body>
</html>
)";
}  // namespace

void MountSupportPage(httplib::Server& server) {
    server.Get("/support", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kPage, "text/html; charset=utf-8");
    });
}

}  // namespace wobble::service
