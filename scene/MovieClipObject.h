#pragma once
// Frame-label control over the ClipPlayer on the same node: show or play a label from a frame number
// (1-based, counted within the label). A request made while the animation is hidden waits and is applied
// when it is shown. Also serves as the wallet's can pile ("default" label, one frame per step).
#include <string>

#include "economy/EconomyLinks.h"
#include "platform/scene/Node.h"

namespace wobble {

class ClipPlayer;

class MovieClipObject : public Component, public CanPile {
public:
    // Normalised time of the middle of a frame in a label of label_frames frames: frames outside
    // 1..label_frames are held at the ends; a label of fewer than 2 frames always reads 0.5.
    static float FrameTime(int frame, int label_frames);

    // Shows the frame of the label and holds it there.
    void GoToAndStop(int frame, const std::string& label = "default");
    // Plays the label from the frame at normal speed.
    void GoToAndPlay(int frame, const std::string& label = "default");
    // The label last applied ("default" before any).
    const std::string& CurrentLabel() const { return currentLabel; }
    // Whether a request is waiting for the animation to be shown.
    bool HasPendingRequest() const { return pendingApply; }
    // The player on this node, or nullptr (logged once).
    ClipPlayer* Player() const;

    // Applies a request that waited while hidden.
    void OnEnable() override;

    // ---- can pile
    void SetVisible(bool visible) override;
    void ShowFrameStopped(int frame) override { GoToAndStop(frame, "default"); }

private:
    void Request(int frame, const std::string& label, bool stop);
    void Apply(int frame, const std::string& label, bool stop);

    std::string currentLabel = "default";
    int pendingFrame = 1;
    std::string pendingLabel = "default";
    bool pendingStop = false;
    bool pendingApply = false;
    mutable bool warned_ = false;
};

}  // namespace wobble
