#pragma once
// The game on an open window: the engine's components, sound, button feedback and the boot, with text
// following the game's language; one frame at a time; undone when it goes. The desktop's main() and the
// phone's (platform/mobile/PhoneMain.cpp) both run the game through it.
#include "app/Boot.h"
#include "platform/Event.h"

namespace wobble {

class DesktopWindow;
class FrameLoop;
class HttpClient;

class GameSession {
public:
    // Services must be installed (with audio) before; the boot starts here.
    explicit GameSession(DesktopWindow& window);
    // Resets the world, the sound and the input hooks, then stops the boot.
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // One frame: input opened, HTTP answers delivered, the loop and the world moved on by dt_sec, drawn.
    void RunFrame(HttpClient& http, FrameLoop& loop, double dt_sec);
    // Closes the frame, after whatever reads the drawn picture (screenshots).
    void EndFrame();

private:
    DesktopWindow& window_;
    Boot boot_;
    ScopedConnection text_language_;
};

}  // namespace wobble
