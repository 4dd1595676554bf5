#pragma once
// The look of the service's own pages: the game's palette, a white card on the sky, a coloured title.
#include <string>

namespace wobble::service {

// A whole HTML page: title in the tab, the title bar's colour, and the card's inner HTML.
std::string HtmlPage(const std::string& title, const std::string& title_colour, const std::string& body);

}  // namespace wobble::service
