#pragma once
// ScreenFixture with the game booted as the app boots it and the game screen loaded on a save of the
// test's choice (stage and upgrade levels; the chick is called Pip).
#include <string>

#include "app/Boot.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
class SceneGame;
}

namespace wobble::test {

class GameSceneFixture : public ScreenFixture {
protected:
    void TearDown() override;
    // Seeds the save, boots and loads the game screen; `game` is its controller afterwards.
    void OpenGame(int stage, const std::string& upgrades);
    // The game screen's area_ending, where presentations are placed.
    Node* Area() const;

    Boot boot;
    SceneGame* game = nullptr;
};

}  // namespace wobble::test
