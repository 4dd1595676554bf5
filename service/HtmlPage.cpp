/*
 * Builds a page by joining fixed markup with the caller's three strings.
 */
#include "service/HtmlPage.h"

namespace wobble::service {

// The strings are inserted as they are, so the caller supplies finished HTML and a valid CSS
// colour. The title appears only in the tab; a visible heading has to be an h1 within the body,
// which the colour then fills.
std::string HtmlPage(const std::string& title, const std::string& title_colour, const std::string& body) {
    // Each raw literal ends at its first closing parenthesis followed by a quote, so added markup
    // must not contain that pair.
    return R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Wobble Roo - )" + title + R"(</title>
<style>
  body { margin: 0; background: #BFE7FF; font-family: "Noto Sans", sans-serif; color: #5A3E2B; }
  main { max-width: 560px; margin: 24px auto; background: #FFFFFF; border: 5px solid #5A3E2B;
         border-radius: 32px; padding: 24px 28px; }
  h1 { margin: 0 0 12px; background: )" + title_colour + R"(; color: #FFFFFF; border: 4px solid #5A3E2B;
       border-radius: 20px; padding: 8px 16px; text-shadow: 0 2px 0 #5A3E2B; font-size: 28px; }
  h2 { font-size: 19px; margin: 20px 0 4px; }
  p { margin: 0 0 8px; line-height: 1.45; }
  .card { background: #FFF6E0; border: 4px solid #5A3E2B; border-radius: 22px; padding: 12px 16px; margin: 12px 0; }
  .card b { display: block; font-size: 18px; }
  a.button { display: inline-block; margin-top: 16px; background: #7BD389; color: #FFFFFF; font-weight: bold;
             border: 4px solid #5A3E2B; border-radius: 24px; padding: 10px 22px; text-decoration: none; }
</style>
</head>
<body>
<main>
)" + body + "</main>\n</body>\n</html>\n";
}

}  // namespace wobble::service
