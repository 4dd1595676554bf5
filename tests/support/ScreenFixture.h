#pragma once
// GameFixture plus what a test of a real screen needs: the repo's assets, the engine's template
// components, and an empty world, popup layer, back stack and tween runner before and after.
#include <string>

#include "tests/support/GameFixture.h"

namespace wobble::test {

class ScreenFixture : public GameFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Steps n frames of dt_sec: the loop (timers, tweens), the world, and its end of frame.
    void Frames(int n, double dt_sec = 0.05);
    // Empties the world, the popup layer, the back stack and the tween runner.
    static void ResetScreens();

private:
    std::string saved_assets_;
};

}  // namespace wobble::test
