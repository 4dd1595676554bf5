#pragma once
// Plays a keyframed clip on a node and its children: labels, normalised time, speed, events, finish.
//
// Time model: a label "a..b" lasts (b - a + 1) frames; frame k starts (k - a) / fps seconds into it and
// its events fire when the playhead reaches that moment. The pose is sampled at the fractional frame,
// held on the label's last frame, so values never blend across a label's edges. Time only moves while
// the node is active and the component enabled; a pose asked for while hidden is applied when shown.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/anim/Clip.h"
#include "platform/scene/Node.h"

namespace wobble {

class CanvasGroup;
class Image;
class Text;

class ClipPlayer : public Component {
public:
    // Raised with (name, arg) when the playhead reaches an event's frame: once per pass, in frame order,
    // across a loop's wrap and across a long frame, with that frame's pose already applied. Play itself
    // fires nothing: an event on a label's first frame fires with the first update that moves on.
    Event<const std::string&, const std::string&> onEvent;
    // Raised with the label's name when a once-label plays to its end (never for loops, stops or gotos).
    Event<const std::string&> onFinish;

    // When true, Update ignores its scaled dt_sec and uses Services::Loop().UnscaledDeltaTime()
    // (animations that run while the game is paused or slowed).
    bool unscaled_time = false;

    // Loads (or reuses) a clip by resource path, "Anim/pet_walk"; false when it cannot be loaded (logged),
    // leaving the player without a clip. Either way the playhead is reset and stopped.
    bool SetClip(const std::string& resource_path);
    // Uses a clip built elsewhere (tests parse JSON text); resets and stops the playhead.
    void SetClip(std::shared_ptr<const Clip> clip);
    // The clip in use; null before SetClip or after a failed load.
    const std::shared_ptr<const Clip>& GetClip() const { return clip_; }

    // Plays a label from the start, or from normalized_time (0..1; loops also take whole cycles, 2.5),
    // restarting it if it already plays; `speed` replaces the player's speed when given. The pose is
    // applied at once (or when the node next becomes active). False, logged, with no change when the
    // label or the clip is missing.
    bool Play(const std::string& label, float normalized_time = 0, std::optional<float> speed = std::nullopt);
    // Shows a label's first frame and stops there; false (logged) when it is missing.
    bool GotoAndStop(const std::string& label);
    // Shows a clip frame (1-based, clamped to the clip) and stops; the range becomes the whole clip and
    // CurrentLabel() is empty. False (logged) without a clip.
    bool GotoAndStop(int frame);
    // Stops the playhead where it is, keeping the pose; no finish notice.
    void Stop();
    // Multiplies the clip's frame rate; negative or not-a-number reads as 0 (clips never run backwards).
    void SetSpeed(float speed);
    // The current multiplier (1 unless changed).
    float Speed() const { return speed_; }

    // The label played or shown last; empty before any, or after GotoAndStop(frame).
    const std::string& CurrentLabel() const { return label_; }
    // Progress through the current label: 0 at its start and 1 at its end. A once-label stays at 1 once
    // finished; a loop keeps counting whole cycles (1.25 = one full pass plus a quarter).
    float NormalizedTime() const;
    // The clip frame (1-based) under the playhead; 0 before anything was played or shown.
    int CurrentFrame() const;
    // Frames in a label ("" = the whole clip); 0 when there is no clip or no such label.
    int FrameCount(const std::string& label) const;
    // True from Play until Stop, a goto or a once-label's end (also at speed 0).
    bool IsPlaying() const { return playing_; }

    // Applies a pose that was asked for while the node was hidden.
    void OnEnable() override;
    // Advances by dt_sec x fps x speed frames, firing events and the finish notice on the way.
    void Update(float dt_sec) override;
    // Only a playing player takes part in the frame walk.
    bool WantsUpdate() const override { return playing_; }

private:
    struct Binding {
        NodeHandle node;
        Image* image = nullptr;
        Text* text = nullptr;
        CanvasGroup* group = nullptr;
        bool unusable = false;  // found, but without the component the property needs
        bool reported = false;  // the problem is logged only once
    };

    void SetRange(const std::string& label, int start_frame, int frame_count, bool loop);
    bool FireEvents(double from_frames, double to_frames, std::uint64_t generation, const Clip& clip);
    void ApplyPose();
    void ApplyTrack(const ClipTrack& track, Binding& binding, float frame, std::size_t index);
    std::string Where() const;

    std::shared_ptr<const Clip> clip_;
    std::vector<Binding> bindings_;  // one per clip track
    std::string label_;
    bool has_range_ = false;
    int range_start_ = 1;
    int range_count_ = 1;
    bool loop_ = false;
    double time_frames_ = 0;  // playhead within the range, 0..range_count_
    double cycles_ = 0;       // whole loop passes completed since Play
    float speed_ = 1;
    bool playing_ = false;
    bool pose_pending_ = false;     // set while inactive, applied on enable
    std::uint64_t generation_ = 0;  // moves on with every Play, goto, stop or clip change
};

// Makes "ClipPlayer" usable in templates: {"type": "ClipPlayer", "clip": "Anim/gallery_bounce",
// "autoplay": "idle", "speed": 1, "unscaled": false}.
void RegisterClipComponents();

}  // namespace wobble
