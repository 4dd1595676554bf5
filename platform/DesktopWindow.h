#pragma once
// The desktop window (or its headless stand-in): SDL events into the engine's input and frame loop,
// the world drawn onto the 640 x 1136 canvas and scaled, letterboxed, into the window.
#include <memory>
#include <string>

namespace wobble {

class FrameLoop;
class RenderContext;

struct WindowOptions {
    bool headless = false;
    std::string title = "Wobble Roo";
    std::string assets_dir;
};

class DesktopWindow {
public:
    // Opens SDL video (the dummy driver when headless). nullptr with a reason when there is no display.
    static std::unique_ptr<DesktopWindow> Open(const WindowOptions& options, std::string* error);
    ~DesktopWindow();

    // Feeds pending events to Input and the loop (pause, focus). False once the app should quit.
    bool PumpEvents(FrameLoop& loop);
    // Draws the world and presents the frame.
    void Render();
    // Writes the last drawn canvas as PNG.
    bool SaveScreenshot(const std::string& path, std::string* error);
    // True once after the app came back from the background: the caller restarts its frame timer.
    bool TakeResumed();
    // The language whose regional forms CJK text uses.
    void SetTextLanguage(const std::string& code);
    // Turns the platform's text input (on-screen keyboard, IME) on or off.
    void SetTextInput(bool active);
    RenderContext& Context();

private:
    DesktopWindow() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Folder of the shipped assets next to the build, or "" when not found.
std::string FindAssetsDir();

}  // namespace wobble
