#pragma once
// Text that does not fit: a label wider or taller than its box even at its smallest readable size, or a
// character no font of the fallback chain can draw. Each place is logged once per language with the node's
// path, and kept for tests to read.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/RenderContext.h"

namespace wobble {

class Node;

struct TextFitReport {
    std::string path;
    std::string language;
    std::string text;
    std::string problem;
};

class TextFit {
public:
    // Text set to shrink stops at this size on the canvas; below it a player can no longer read it.
    static constexpr float kMinReadableSize = 18;

    // The language texts without a language of their own are in (the localisation keeps it current).
    static void SetLanguage(const std::string& code);
    static const std::string& Language();

    // Reports since the last clear, oldest first: the first text that did not fit in each place and
    // language (at most 256).
    static const std::vector<TextFitReport>& Reports();
    static void ClearReports();
    static void Report(TextFitReport report);
};

// One Text's side of the check: wrapped text that may shrink gets its fitting size, and the text is
// measured once it was drawn twice alike (a counter changing every frame costs nothing) and only when
// it is longer than what was measured in that box before.
class TextFitCheck {
public:
    // The style to draw with: `style` itself, or for wrapped text that may shrink, a copy at the largest
    // size (down to the readable limit) whose lines fit the box.
    const TextStyle& StyleToDraw(const std::string& text, const TextStyle& style, Vec2 box, Vec2 scale,
                                 RenderContext& ctx);
    // After a draw of the node's text in `style` (the one given to StyleToDraw) at world `scale`.
    void Drawn(const Node& node, const std::string& text, const TextStyle& style, Vec2 scale,
               RenderContext& ctx);

private:
    std::uint64_t last_ = 0;
    bool checked_ = false;
    std::uint64_t measured_layout_ = 0;
    std::size_t measured_bytes_ = 0;
    std::uint64_t wrapped_for_ = 0;
    TextStyle wrapped_;
};

}  // namespace wobble
