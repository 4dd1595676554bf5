#include "platform/ui/TextFit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Log.h"
#include "platform/scene/Node.h"

namespace wobble {

namespace {

// A little slack keeps the renderer's rounding to whole pixels from reading as an overflow.
constexpr float kSlack = 1.5f;
constexpr std::size_t kMaxReports = 256;

std::string g_language = "en";
std::vector<TextFitReport> g_reports;

struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void Float(float f) { Bytes(&f, sizeof f); }
};

// Everything but the text that the fit depends on: the style, the box, the scale and the language.
std::uint64_t LayoutKey(const TextStyle& style, Vec2 box, Vec2 scale) {
    Hash h;
    const std::string& lang = style.language.empty() ? g_language : style.language;
    h.Bytes(lang.data(), lang.size());
    for (float f : {style.size, style.outline, box.x, box.y, scale.x, scale.y}) h.Float(f);
    const char flags[] = {style.bold, style.wrap, style.fit};
    h.Bytes(flags, sizeof flags);
    return h.h;
}

std::uint64_t FitKey(const std::string& text, std::uint64_t layout) {
    Hash h{layout};
    h.Bytes(text.data(), text.size());
    return h.h;
}

// The smallest size the style may shrink to, in the node's units: the readable limit on the canvas, or
// the designed size when that is smaller already.
float MinSize(const TextStyle& style, Vec2 scale) {
    const float canvas = style.size * std::max(0.01f, scale.y);
    return canvas > TextFit::kMinReadableSize ? style.size * TextFit::kMinReadableSize / canvas : style.size;
}

struct Extent {
    float width;  // widest line
    float ink;    // from the first line's top to the last line's baseline and descenders
    int lines;
};

Extent Measure(RenderContext& ctx, const std::string& text, TextStyle style, float size, float wrap_width) {
    style.size = size;
    const Vec2 m = ctx.MeasureText(text, style, wrap_width);
    style.wrap = false;
    const float line = std::max(1.0f, ctx.MeasureText("", style, 0).y);
    const int lines = std::max(1, static_cast<int>(std::lround(m.y / line)));
    // A line's own leading is not ink: the glyphs of one line stand about one size tall.
    return {m.x, (lines - 1) * line + size, lines};
}

bool Fits(const Extent& e, const TextStyle& style, Vec2 box) {
    return e.width <= box.x - 2 * style.outline + kSlack && e.ink <= box.y + kSlack;
}

std::string Px(float units, Vec2 scale) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f px", units * scale.y);
    return buf;
}

std::string CodePoint(std::uint32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

}  // namespace

void TextFit::SetLanguage(const std::string& code) {
    g_language = code;
}

const std::string& TextFit::Language() {
    return g_language;
}

const std::vector<TextFitReport>& TextFit::Reports() {
    return g_reports;
}

void TextFit::ClearReports() {
    g_reports.clear();
}

void TextFit::Report(TextFitReport report) {
    // One report per place and language: a number that keeps overflowing as it changes is told once.
    for (const auto& r : g_reports)
        if (r.path == report.path && r.language == report.language) return;
    if (g_reports.size() >= kMaxReports) return;
    Log::Warn("text", report.path + " [" + report.language + "] \"" + report.text + "\": " + report.problem);
    g_reports.push_back(std::move(report));
    if (g_reports.size() == kMaxReports) Log::Warn("text", "more texts may not fit; no more are reported");
}

const TextStyle& TextFitCheck::StyleToDraw(const std::string& text, const TextStyle& style, Vec2 box,
                                           Vec2 scale, RenderContext& ctx) {
    if (!style.wrap || !style.fit || box.x <= 0) return style;
    const std::uint64_t key = FitKey(text, LayoutKey(style, box, scale));
    if (key == wrapped_for_) return wrapped_;
    wrapped_for_ = key;
    wrapped_ = style;
    auto fits = [&](float size) { return Fits(Measure(ctx, text, style, size, box.x), style, box); };
    if (fits(style.size)) return wrapped_;
    // Largest whole canvas pixel size between the readable limit and the designed size that fits.
    const float units_per_px = 1 / std::max(0.01f, scale.y);
    int lo = static_cast<int>(std::ceil(MinSize(style, scale) * scale.y));
    int hi = static_cast<int>(std::floor(style.size * scale.y));
    int best = lo;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (fits(mid * units_per_px)) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    wrapped_.size = std::min(style.size, best * units_per_px);
    return wrapped_;
}

void TextFitCheck::Drawn(const Node& node, const std::string& text, const TextStyle& style, Vec2 scale,
                         RenderContext& ctx) {
    const Vec2 box = node.size;
    const std::uint64_t layout = LayoutKey(style, box, scale);
    const std::uint64_t key = FitKey(text, layout);
    if (key != last_) {
        last_ = key;
        checked_ = false;
        return;
    }
    if (checked_) return;
    checked_ = true;

    // A text no longer than one already measured in the same box and style fits as that one did (digits
    // share one width), so a counter ticking every second is not measured at every tick.
    if (layout != measured_layout_) measured_bytes_ = 0;
    const bool measure = text.size() > measured_bytes_;
    if (measure) {
        measured_layout_ = layout;
        measured_bytes_ = text.size();
    }
    std::string problem;
    if (measure && box.x > 0 && box.y > 0) {
        const float room = box.x - 2 * style.outline;
        if (!style.wrap) {
            const Extent e = Measure(ctx, text, style, style.size, 0);
            float size = style.size;
            if (style.fit && e.width > room && e.width > 0)
                size = std::max(1.0f, style.size * room / e.width);
            const float min = MinSize(style, scale);
            if (style.fit && size < min * 0.98f)
                problem = "shrinks to " + Px(size, scale) + " to fit, below the readable " + Px(min, scale);
            else if (!style.fit && e.width > room + kSlack)
                problem = "runs " + std::to_string(static_cast<int>(e.width - room)) + " units past its box";
            else if (e.ink * size / style.size > box.y + kSlack)
                problem = "is taller than its box";
        } else {
            const float size = style.fit ? StyleToDraw(text, style, box, scale, ctx).size : style.size;
            const Extent e = Measure(ctx, text, style, size, box.x);
            if (!Fits(e, style, box))
                problem = e.width > room + kSlack ? "has a word wider than its box"
                                                  : std::to_string(e.lines) + " lines do not fit its box" +
                                                        (style.fit ? " even at " + Px(size, scale) : "");
        }
    }
    if (const std::uint32_t cp = ctx.MissingGlyph(text, style)) {
        if (!problem.empty()) problem += "; ";
        problem += "no font has " + CodePoint(cp);
    }
    if (problem.empty()) return;
    TextFit::Report({node.Path(), style.language.empty() ? g_language : style.language, text, problem});
}

}  // namespace wobble
