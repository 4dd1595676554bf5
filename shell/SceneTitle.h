#pragma once
// The title screen: the start button, a hint finger after 3 s, title music, and the chick's eyes
// following the pointer.
#include <optional>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/scene/Node.h"

namespace wobble {

class SceneTitle : public Component {
public:
    static constexpr float kFingerDelaySec = 3.0f;
    // Whether the title is shown for the first time in this run (the opening ad comes only then).
    static bool isFirst;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Refresh();
    void OnClickStart();

private:
    void HideFinger();
    NodeHandle btn_start_;
    NodeHandle finger_;
    TimerId finger_task_ = 0;
    ScopedConnection start_click_;
    ScopedConnection on_reset_;
};

// Turns its "img_eye" child to look at the pointer.
class UITitleEye : public Component {
public:
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;
    // The rotation in degrees that points at `local` (the pointer in the eye's coordinates); nullopt
    // when the pointer is exactly on the centre, where any direction would be a guess.
    static std::optional<float> LookAngle(Vec2 local);
};

}  // namespace wobble
