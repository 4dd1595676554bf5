/*
 * Turns the command line into an AppOptions value and holds the help text for it. ParseAppOptions
 * starts from the struct's defaults, walks the arguments once from left to right and gives up at
 * the first one it cannot accept, so the caller gets either complete options or a message. Only
 * the text is judged here: named files are not opened and scene names are not looked up. A new
 * option that takes a value has to be added to the usage text, to the list of names that take a
 * value, and to the checks that store it.
 */
#include "app/AppOptions.h"

#include <cstdlib>

#include "platform/TextNumbers.h"

namespace wobble {

// The limits and defaults in this text are typed by hand, so a change to kMaxFixedDtSec or to a
// default in AppOptions has to be repeated here.
std::string AppUsage() {
    return "usage: wobble-roo [options]\n"
           "  --data-dir DIR           where the save and logs live (default: the per-user folder)\n"
           "  --service-url URL        base URL of wobble-service (default http://127.0.0.1:8765)\n"
           "  --headless               no display: dummy video driver, software renderer\n"
           "  --frames N               run N frames, then exit 0\n"
           "  --fixed-dt S             every frame advances S seconds, 0 < S <= 10 (headless default 1/60)\n"
           "  --clock-offset MS        move the device clock by MS milliseconds (may be negative)\n"
           "  --fast                   headless: run frames back to back instead of at real time\n"
           "  --seed FILE              write a JSON object of preference keys into the store first\n"
           "  --script FILE            timed taps, drags, keys and text\n"
           "  --sim FILE               how the ads, store, share sheet and other phone stand-ins answer\n"
           "  --tap-notification ID    start as if the player had tapped notification ID\n"
           "  --scene NAME             start on this scene (title, create, game, SceneTitle, gallery...)\n"
           "  --screenshot FRAME:PATH  save the canvas after frame FRAME as PNG (repeatable)\n";
}

// When an option is repeated the last value wins, except for --screenshot, which adds one request
// each time. error may be null and is written only on failure.
std::optional<AppOptions> ParseAppOptions(int argc, char** argv, std::string* error) {
    AppOptions o;
    auto fail = [&](const std::string& why) -> std::optional<AppOptions> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i onto the value, so the loop's own ++i then steps past it; after the last
        // argument it gives null. A leading dash is not looked at, which is what lets
        // "--clock-offset -500" through.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        // Parsing goes on after --help, so a bad option later in the line still fails.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--fast") {
            o.fast = true;
        } else if (arg == "--data-dir" || arg == "--service-url" || arg == "--seed" || arg == "--script" ||
                   arg == "--scene" || arg == "--frames" || arg == "--fixed-dt" || arg == "--screenshot" ||
                   arg == "--clock-offset" || arg == "--sim" || arg == "--tap-notification") {
            const char* v = value();
            if (!v) return fail(arg + " needs a value");
            const std::string text = v;
            if (arg == "--data-dir") o.data_dir = text;
            if (arg == "--service-url") {
                o.service_url = text;
                while (!o.service_url.empty() && o.service_url.back() == '/') o.service_url.pop_back();
            }
            if (arg == "--seed") o.seed_file = text;
            if (arg == "--script") o.script_file = text;
            if (arg == "--sim") o.sim_file = text;
            if (arg == "--scene") o.scene = text;
            if (arg == "--tap-notification") {
                auto id = ParseInt(text);
                if (!id) return fail("--tap-notification needs a notification id, got \"" + text + "\"");
                o.tap_notification = *id;
            }
            if (arg == "--frames") {
                auto n = ParseInt(text);
                // 0 is accepted and means that no frame runs; the default of -1, run until quit,
                // cannot be typed.
                if (!n || *n < 0)
                    return fail("--frames needs a whole number of frames, got \"" + text + "\"");
                o.frames = *n;
            }
            if (arg == "--fixed-dt") {
                auto s = ParseDouble(text);
                // Written as !(*s > 0) so that NaN, for which every comparison is false, is
                // refused too. 0 is refused because in AppOptions it means measured time.
                if (!s || !(*s > 0) || *s > kMaxFixedDtSec)
                    return fail("--fixed-dt needs seconds above 0 and at most 10, got \"" + text + "\"");
                o.fixed_dt_sec = *s;
            }
            if (arg == "--clock-offset") {
                auto ms = ParseInt64(text);
                if (!ms) return fail("--clock-offset needs whole milliseconds, got \"" + text + "\"");
                o.clock_offset_ms = *ms;
            }
            if (arg == "--screenshot") {
                // Only the first colon splits, so the path may hold more: "30:out/a:b.png" gives
                // frame 30 and path "out/a:b.png".
                const auto colon = text.find(':');
                auto frame = colon == std::string::npos ? std::nullopt : ParseInt(text.substr(0, colon));
                // frame must be tested first: without a colon, colon is npos and colon + 1 wraps
                // to 0. For "30:" colon is 2 and the size 3, so the empty path is refused.
                if (!frame || *frame < 0 || colon + 1 >= text.size())
                    return fail("--screenshot needs FRAME:PATH, got \"" + text + "\"");
                o.screenshots.push_back({*frame, text.substr(colon + 1)});
            }
        } else {
            return fail("unknown option " + arg);
        }
    }
    return o;
}

}  // namespace wobble
