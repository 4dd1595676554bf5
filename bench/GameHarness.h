#pragma once
// The game as wobble-roo runs it headless, inside the benchmark process: the same services, boot and
// frame loop, on a save kept in memory, so a benchmark can step real screens frame by frame.
#include <memory>
#include <string>

#include "platform/scene/Math2D.h"

namespace wobble::bench {

class GameHarness {
public:
    // Opens the headless window and starts `scene` on a save made from the seed (JSON of preference keys).
    // Ok() is false when the window cannot open.
    GameHarness(const std::string& scene, const std::string& seed_json);
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    bool Ok() const;
    // One frame of 1/60 s: input, loop, world, draw and present, end of frame.
    void Frame();
    // A press at a canvas point (top-left origin, y down); Release() lifts it.
    void Press(Vec2 canvas_px);
    void Release(Vec2 canvas_px);
    bool SaveScreenshot(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The save of a player at stage 2 with a few upgrades and enough gold to buy more.
std::string StageTwoSeed();

}  // namespace wobble::bench
