#pragma once
// GameFixture plus what a test of a real screen needs: the repo's assets, the engine's template
// components, and an empty world, popup layer, back stack and tween runner before and after.
#include <string>

#include "tests/support/GameFixture.h"

namespace wobble {
class Node;
}

namespace wobble::test {

class ScreenFixture : public GameFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Steps n frames of dt_sec: the loop (timers, tweens), the world, and its end of frame.
    void Frames(int n, double dt_sec = 0.05);
    // Empties the world, the popup layer, the back stack and the tween runner.
    static void ResetScreens();
    // One frame that also takes the input given since the last (taps, the back key).
    void InputFrame();
    // A real press and release where the node at path under root is drawn, then an input frame. A
    // "btn_dimmed" lies under its popup's panel, so it is touched near the canvas's bottom-left corner.
    void Tap(Node& root, const std::string& path);

private:
    std::string saved_assets_;
};

}  // namespace wobble::test
