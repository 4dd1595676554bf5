#pragma once
// The desktop window (or its headless stand-in): events in, a drawn frame out.
#include <memory>
#include <string>
#include <vector>

namespace wobble {

class FrameLoop;

struct WindowOptions {
    bool headless = false;
    int canvas_width = 640;
    int canvas_height = 1136;
    std::string title = "Wobble Roo";
    std::string font_path;
};

class DesktopWindow {
public:
    // Opens SDL video (the dummy driver when headless). nullptr with a reason when there is no display.
    static std::unique_ptr<DesktopWindow> Open(const WindowOptions& options, std::string* error);
    ~DesktopWindow();

    // Handles pending events, forwarding background and focus changes to the loop. False once quit.
    bool PumpEvents(FrameLoop& loop);
    // Draws lines of plain text on a plain background and presents the frame.
    void DrawTextLines(const std::vector<std::string>& lines);
    // Writes the last drawn frame as PNG.
    bool SaveScreenshot(const std::string& path, std::string* error);
    // True once since the app came back from the background: the caller restarts its frame timer.
    bool TakeResumed();

private:
    DesktopWindow() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Folder of the shipped assets next to the build, or "" when not found.
std::string FindAssetsDir();

}  // namespace wobble
