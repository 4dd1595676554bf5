#pragma once
// Tweens on the frame loop: positions, scales, rotations, colours, group alpha and plain numbers, alone or
// in sequences with intervals and callbacks, looped, sped up, killable, and owned by nodes so they die
// with them.
//
//   Tweens::MoveTo(node, {0, 120}, 0.3f, Ease::OutBack).SetDelay(0.1f).OnComplete([h] { ... });
//   Tweens::Sequence(node->Handle())
//       .Append(Tweens::ScaleTo(node, 1.2f, 0.1f))
//       .Append(Tweens::ScaleTo(node, 1.0f, 0.1f))
//       .AppendInterval(0.5f)
//       .SetLoops(-1, LoopType::Restart);
//
// A tween is a timeline of steps. Advancing it hands any time left over at the end of a step, a loop or
// the delay to what follows, so a long frame lands exactly where small frames would. Everything is
// allocated when a tween is built; running ones allocate nothing per frame.
#include <cstdint>
#include <functional>

#include "platform/FrameLoop.h"
#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"
#include "platform/tween/Ease.h"

namespace wobble {

class Image;
class Text;
class CanvasGroup;
class TweenRunner;

// Restart jumps back to the start after each pass; Yoyo plays every other pass backwards.
enum class LoopType { Restart, Yoyo };

// A weak reference to a tween. Once it has finished or been killed every call is a harmless no-op, so
// setters chain safely on a handle whose target was missing.
class TweenHandle {
public:
    TweenHandle() = default;

    // Still scheduled: not finished, not killed, and its owner (if any) alive.
    bool IsActive() const;
    // Active and not paused.
    bool IsPlaying() const;
    // Stops it. With complete, it first runs to its very end at once (every remaining pass, callbacks
    // and OnComplete included); an endless loop ends with its current pass.
    void Kill(bool complete = false);
    // Resumes after Pause; tweens play from creation, so this is only needed after a pause.
    TweenHandle Play();
    TweenHandle Pause();
    // Length of one pass in seconds, without delay, loops or speed.
    float Duration() const;

    // ---- building a timeline. A tween added here is taken over: it stops running on its own and plays
    // as part of this one (its delay and OnComplete come along; its loops, speed and OnUpdate do not).
    // Adds a tween at the end of the timeline.
    TweenHandle Append(TweenHandle tween);
    // Adds a tween at the start of whatever was added last, so the two run together.
    TweenHandle Join(TweenHandle tween);
    // Adds a tween starting at_sec into the timeline.
    TweenHandle Insert(float at_sec, TweenHandle tween);
    // Lengthens the timeline by an empty gap.
    TweenHandle AppendInterval(float sec);
    // Runs fn when playback reaches the end of the timeline so far (also when played backwards in a yoyo).
    TweenHandle AppendCallback(std::function<void()> fn);
    // Runs fn when playback passes at_sec.
    TweenHandle InsertCallback(float at_sec, std::function<void()> fn);

    // ---- settings
    // count passes in all (Yoyo 2 = there and back); -1 loops until killed; 0 and 1 play once.
    TweenHandle SetLoops(int count, LoopType type = LoopType::Restart);
    // On a single tween replaces its curve; on a sequence eases the whole timeline.
    TweenHandle SetEase(Ease ease);
    // Waits this long before the first pass (not before later loops).
    TweenHandle SetDelay(float delay_sec);
    // Multiplies the time it receives; 2 plays twice as fast, 0 holds it.
    TweenHandle SetSpeed(float speed);
    // Runs on real time, unaffected by the loop's time scale.
    TweenHandle SetUnscaled(bool unscaled = true);
    // Ties its life to a node: once the node is destroyed the tween dies without running anything more.
    TweenHandle SetOwner(NodeHandle owner);
    // Runs once after each frame it advanced, from the frame its delay ran out.
    TweenHandle OnUpdate(std::function<void()> fn);
    // Runs once when it finishes (or is killed with complete), never when its owner died.
    TweenHandle OnComplete(std::function<void()> fn);

    bool operator==(const TweenHandle&) const = default;

private:
    friend class TweenRunner;
    TweenHandle(std::uint32_t slot, std::uint64_t serial) : slot_(slot), serial_(serial) {}
    std::uint32_t slot_ = 0;
    std::uint64_t serial_ = 0;
};

// Builds tweens and runs them all from one runner on the frame loop. A tween on a node or component is
// owned by that node; a null target logs a warning and gives an empty handle. Tweens start on the next
// frame and take the target's current value as their start then.
class Tweens {
public:
    // Moves node->position to `to`.
    static TweenHandle MoveTo(Node* node, Vec2 to, float dur_sec, Ease ease = Ease::Linear);
    static TweenHandle ScaleTo(Node* node, Vec2 to, float dur_sec, Ease ease = Ease::Linear);
    static TweenHandle ScaleTo(Node* node, float to, float dur_sec, Ease ease = Ease::Linear);
    // Turns node->rotation to `to_deg` (no wrapping: 350 -> 10 turns back 340 degrees).
    static TweenHandle RotateTo(Node* node, float to_deg, float dur_sec, Ease ease = Ease::Linear);
    // Blends the image's colour, alpha included; channels stay within 0..1 under overshooting eases.
    static TweenHandle ColorTo(Image* image, Color to, float dur_sec, Ease ease = Ease::Linear);
    // Blends the text's style.color.
    static TweenHandle ColorTo(Text* text, Color to, float dur_sec, Ease ease = Ease::Linear);
    // Fades the group's alpha, kept within 0..1.
    static TweenHandle FadeTo(CanvasGroup* group, float to, float dur_sec, Ease ease = Ease::Linear);
    // Animates *target; owner must outlive the float (an empty owner means the float lives forever).
    static TweenHandle To(float* target, float to, float dur_sec, NodeHandle owner, Ease ease = Ease::Linear);
    // Animates a value read through get (at the start) and written through set.
    static TweenHandle To(std::function<float()> get, std::function<void(float)> set, float to, float dur_sec,
                          NodeHandle owner, Ease ease = Ease::Linear);
    // Calls on_update with a value going from `from` to `to`; an empty owner means it is unowned.
    static TweenHandle Value(float from, float to, float dur_sec, std::function<void(float)> on_update,
                             NodeHandle owner = {}, Ease ease = Ease::Linear);
    // An empty timeline to fill with Append, Join, Insert, intervals and callbacks.
    static TweenHandle Sequence(NodeHandle owner = {});

    // Kills every tween owned by this node; with complete each runs to its end first.
    static void KillAll(NodeHandle owner, bool complete = false);
    // Number of active tweens.
    static int Count();
    // Runs the tweens on this loop from now on rather than on Services::Loop().
    static void UseLoop(FrameLoop& loop);
    // Drops every tween without running anything and detaches from the loop (tests, restarts).
    static void Reset();
};

}  // namespace wobble
