/*
 * Animates node, UI, float and setter values by keeping each tween as a timeline of steps and
 * moving a playhead along it. A factory builds a step, Start wraps it in a TweenState, and the
 * single TweenRunner stores it in a slot; callers hold a slot and serial, so a stale handle
 * resolves to nothing. On each loop update, Advance checks the owner and scales the time, Run
 * spends it on the delay and passes, and Sweep applies what the playhead touched. Callbacks may
 * start or kill tweens meanwhile, so ending one just clears its alive flag and Compact reclaims
 * storage later.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace wobble {

namespace {

// Float frame times summed in double drift by far less than this; it keeps a step that ends at 0.3 s
// from missing its end by a rounding error after three 0.1 s frames.
constexpr double kEps = 1e-6;

// Decides what Step::target is cast to and how many of the four from/to values are used: two for
// Position and Scale, four for colours, one for the other blended kinds.
enum class StepKind {
    Position,
    Scale,
    Rotation,
    ImageColor,
    TextColor,
    GroupAlpha,
    FloatPtr,
    Setter,
    Callback
};

// One piece of a timeline: a property blended over [start, start + dur], or a callback at start.
struct Step {
    StepKind kind = StepKind::Callback;
    double start_sec = 0;
    double dur_sec = 0;
    Ease ease = Ease::Linear;
    NodeHandle guard;  // the node whose life bounds `target` (and the callbacks' captures)
    bool guarded = false;
    // Must be stored from exactly the pointer type that Capture and Apply cast back to for this
    // kind, since a void pointer does no base class adjustment.
    void* target = nullptr;
    float from[4] = {0, 0, 0, 0};
    float to[4] = {0, 0, 0, 0};
    bool captured = false;  // `from` is read from the target the first time the step is reached
    std::function<float()> get;
    std::function<void(float)> set;
    std::function<void()> call;

    double End() const { return start_sec + dur_sec; }
};

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Runs once per step, so later passes and rewinds return to the same start value. Reading late
// lets an appended move begin where the previous one left the node.
void Capture(Step& s) {
    s.captured = true;
    switch (s.kind) {
        case StepKind::Position: {
            const Vec2 p = static_cast<Node*>(s.target)->position;
            s.from[0] = p.x, s.from[1] = p.y;
            break;
        }
        case StepKind::Scale: {
            const Vec2 p = static_cast<Node*>(s.target)->scale;
            s.from[0] = p.x, s.from[1] = p.y;
            break;
        }
        case StepKind::Rotation:
            s.from[0] = static_cast<Node*>(s.target)->rotation;
            break;
        case StepKind::ImageColor:
        case StepKind::TextColor: {
            const Color c = s.kind == StepKind::ImageColor ? static_cast<Image*>(s.target)->color
                                                           : static_cast<Text*>(s.target)->style.color;
            s.from[0] = c.r, s.from[1] = c.g, s.from[2] = c.b, s.from[3] = c.a;
            break;
        }
        case StepKind::GroupAlpha:
            s.from[0] = static_cast<CanvasGroup*>(s.target)->alpha;
            break;
        case StepKind::FloatPtr:
            s.from[0] = *static_cast<float*>(s.target);
            break;
        case StepKind::Setter:
            if (s.get) s.from[0] = s.get();
            break;
        case StepKind::Callback:
            break;
    }
}

// Overshooting curves pass the target here: from 10 to 20 with an eased value of 1.1 gives 21.
// That is wanted for positions, scales and rotations.
void Apply(Step& s, double progress) {
    if (!s.captured) Capture(s);
    const float e = Evaluate(s.ease, static_cast<float>(progress));
    // Exact at both ends, so a finished tween sits on its target and a yoyo comes back to its start.
    auto mix = [&](int i) { return (1 - e) * s.from[i] + e * s.to[i]; };
    switch (s.kind) {
        case StepKind::Position:
            static_cast<Node*>(s.target)->position = {mix(0), mix(1)};
            break;
        case StepKind::Scale:
            static_cast<Node*>(s.target)->scale = {mix(0), mix(1)};
            break;
        case StepKind::Rotation:
            static_cast<Node*>(s.target)->rotation = mix(0);
            break;
        case StepKind::ImageColor:
        case StepKind::TextColor: {
            // Back and Elastic can push channels outside 0..1, so colours are clamped, as is group
            // alpha below.
            const Color c{Clamp01(mix(0)), Clamp01(mix(1)), Clamp01(mix(2)), Clamp01(mix(3))};
            if (s.kind == StepKind::ImageColor)
                static_cast<Image*>(s.target)->color = c;
            else
                static_cast<Text*>(s.target)->style.color = c;
            break;
        }
        case StepKind::GroupAlpha:
            static_cast<CanvasGroup*>(s.target)->alpha = Clamp01(mix(0));
            break;
        case StepKind::FloatPtr:
            *static_cast<float*>(s.target) = mix(0);
            break;
        case StepKind::Setter:
            if (s.set) s.set(mix(0));
            break;
        case StepKind::Callback:
            break;
    }
}

// The end is tested first, so a zero-length step reads 1 once reached and the division never sees
// a zero duration. A step starting at 0.2 s and lasting 0.4 s is at 0.25 when the playhead is at
// 0.3 s.
double Progress(const Step& s, double pos) {
    if (pos >= s.End() - kEps) return 1;
    if (pos <= s.start_sec + kEps) return 0;
    return (pos - s.start_sec) / s.dur_sec;
}

bool Empty(const NodeHandle& h) {
    return h == NodeHandle{};
}

}  // namespace

// Playback state and settings of one tween or sequence. The runner owns it by pointer, so its
// address holds still while callbacks add tweens and the slot vector grows.
struct TweenState {
    std::uint64_t serial = 0;
    std::vector<Step> steps;  // sorted by start; equal starts keep the order they were added in
    double duration_sec = 0;  // one pass
    // Start of the part added last, which Join lines up with. After appending parts of 0.5 s and
    // 0.3 s it is 0.5, so a joined part starts with the second one.
    double last_block_sec = 0;
    bool is_sequence = false;
    Ease ease = Ease::Linear;  // over the whole timeline (sequences)
    NodeHandle owner;
    // Kept apart from the handle so that a tween without an owner isn't taken for one whose owner
    // has died.
    bool owned = false;
    int loops = 1;  // -1 = endless
    LoopType loop_type = LoopType::Restart;
    double delay_left_sec = 0;
    double speed = 1;
    bool unscaled = false;
    bool paused = false;
    std::function<void()> on_update;
    std::function<void()> on_complete;

    // Playback.
    std::int64_t pass = 0;
    double pass_sec = 0;   // time into the current pass
    double prev_pos = -1;  // timeline position last applied; -1 before anything was
    bool alive = true;
    bool running = false;           // inside Run: callbacks may call back into the runner
    bool finish_requested = false;  // Kill(true) from one of its own callbacks
    // Lets an endless tween stop at the end of its current pass once completion was asked for.
    bool finishing = false;

    bool Live() const { return alive && (!owned || owner.Get()); }
};

// Owns all tweens and drives them from one frame loop connection. Slots give handles a fixed
// index, while order_ separately records creation order, since a reused slot may have a low
// number.
class TweenRunner {
public:
    static TweenRunner& Get() {
        static TweenRunner runner;
        return runner;
    }

    // Attaches to the loop first, so tweens begin to advance without any setup call. The new
    // serial makes old handles to a reused slot fail in Resolve.
    TweenHandle Add(std::unique_ptr<TweenState> t) {
        EnsureAttached();
        t->serial = next_serial_++;
        std::uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
            slots_[slot] = std::move(t);
        } else {
            slot = static_cast<std::uint32_t>(slots_.size());
            slots_.push_back(std::move(t));
        }
        order_.push_back(slot);
        return TweenHandle(slot, slots_[slot]->serial);
    }

    // The tween behind a handle while it is scheduled (its owner may have died since).
    TweenState* Resolve(const TweenHandle& h) {
        if (h.slot_ >= slots_.size()) return nullptr;
        TweenState* t = slots_[h.slot_].get();
        return t && t->serial == h.serial_ && t->alive ? t : nullptr;
    }

    // Without completion, or when the owner is gone, the tween just stops and OnComplete doesn't
    // run. Otherwise the remaining time is played at once, callbacks included, without calling
    // OnUpdate.
    void Kill(TweenState& t, bool complete) {
        if (!t.Live() || !complete) {
            t.alive = false;
            return;
        }
        if (t.running) {
            t.finish_requested = true;  // Run picks it up as soon as the callback returns
            return;
        }
        // Holds off Compact, so a callback that resets the runner can't free this tween while Run
        // is still using it.
        ++busy_;
        t.finish_requested = true;
        t.running = true;
        const bool done = Run(t, 0);
        t.running = false;
        if (done) Complete(t);
        --busy_;
    }

    // Tweens without an owner are left alone, and an empty handle matches none, because an owned
    // tween has a non-empty owner.
    void KillAll(NodeHandle owner, bool complete) {
        // By index: completing one may start others.
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            TweenState* t = slots_[i].get();
            if (t && t->alive && t->owned && t->owner == owner) Kill(*t, complete);
        }
    }

    int Count() const {
        int n = 0;
        for (const auto& t : slots_) n += t && t->Live() ? 1 : 0;
        return n;
    }

    // Takes `part` over into `seq`'s timeline at at_sec.
    void InsertTween(TweenState& seq, double at_sec, const TweenHandle& part_handle) {
        TweenState* part = Resolve(part_handle);
        if (!part || part == &seq) {
            Log::Warn("tween",
                      part ? "a tween cannot contain itself" : "adding a tween that is no longer active");
            return;
        }
        Absorb(seq, *part, at_sec);
    }

    // Negative times move to 0, and a time past the end lengthens the timeline: a callback at 1.0
    // s on a 0.6 s tween makes it 1.0 s long.
    static void InsertCallback(TweenState& t, double at_sec, std::function<void()> fn) {
        Step s;
        s.start_sec = std::max(0.0, at_sec);
        s.call = std::move(fn);
        t.duration_sec = std::max(t.duration_sec, s.start_sec);
        InsertStep(t, std::move(s));
    }

    // Moves the part's steps into the sequence and ends the part, so its handle stops resolving.
    // Its OnComplete becomes an ordinary callback step at the part's end.
    void Absorb(TweenState& seq, TweenState& part, double at_sec) {
        // Sweep holds a reference into the step vector while callbacks run, so inserting or moving
        // steps then would leave it dangling.
        if (part.running || seq.running) {
            Log::Warn("tween", "cannot add a tween to a sequence while either is advancing; ignored");
            return;
        }
        if (part.loops != 1 || part.speed != 1 || part.on_update ||
            (part.is_sequence && part.ease != Ease::Linear))
            Log::Warn("tween", "a tween added to a sequence keeps only its steps, delay and OnComplete");
        at_sec = std::max(0.0, at_sec);
        // A part added at 0.5 s with a 0.2 s delay and 0.3 s length plays from 0.7 s to 1.0 s.
        // last_block_sec stays 0.5, so a joined part doesn't wait for that delay.
        const double base = at_sec + part.delay_left_sec;
        for (Step& s : part.steps) {
            s.start_sec += base;
            // Steps without a guard take on the part's owner, so they stop when it dies even
            // though the sequence plays on.
            if (!s.guarded && part.owned) {
                s.guard = part.owner;
                s.guarded = true;
            }
            InsertStep(seq, std::move(s));
        }
        if (part.on_complete) {
            Step done;
            done.start_sec = base + part.duration_sec;
            done.call = std::move(part.on_complete);
            if (part.owned) {
                done.guard = part.owner;
                done.guarded = true;
            }
            InsertStep(seq, std::move(done));
        }
        seq.duration_sec = std::max(seq.duration_sec, base + part.duration_sec);
        seq.last_block_sec = at_sec;
        part.steps.clear();
        part.alive = false;
    }

    // upper_bound places a step after those with the same start, which keeps the order Sweep
    // relies on when two steps drive one property.
    static void InsertStep(TweenState& t, Step s) {
        auto at = std::upper_bound(t.steps.begin(), t.steps.end(), s.start_sec,
                                   [](double start, const Step& o) { return start < o.start_sec; });
        t.steps.insert(at, std::move(s));
    }

    // While the pinned loop stays connected, new tweens no longer make the runner follow
    // Services::Loop().
    void UseLoop(FrameLoop& loop) {
        Attach(loop);
        pinned_ = true;
    }

    // Ends all tweens without OnComplete and detaches from the loop; the next Add attaches again.
    // The serial counter isn't restarted, so handles from before stay stale.
    void Reset() {
        for (auto& t : slots_)
            if (t) t->alive = false;
        conn_.Disconnect();
        loop_ = nullptr;
        pinned_ = false;
        // Inside a callback the tweens being run must outlive it; the frame's end frees them.
        if (busy_ == 0) Compact();
    }

private:
    void EnsureAttached() {
        if (pinned_) {
            if (conn_.Connected()) return;
            pinned_ = false;  // the pinned loop is gone
        }
        FrameLoop& want = Services::Loop();
        // The address alone isn't enough, as a new loop could sit where a destroyed one was.
        if (&want == loop_ && conn_.Connected()) return;
        Attach(want);
    }

    void Attach(FrameLoop& loop) {
        // The old connection goes first, so two loops never advance the same tweens.
        conn_.Disconnect();
        loop_ = &loop;
        // The loop owns this closure, so the pointer it holds is alive whenever it runs.
        conn_ = loop.AddUpdate([l = &loop](float dt_sec) { Get().Update(dt_sec, l->UnscaledDeltaTime()); });
    }

    void Update(float dt_sec, float unscaled_dt_sec) {
        ++busy_;
        // Tweens started by callbacks during this pass wait for the next frame.
        const std::size_t count = order_.size();
        // Slots are looked up afresh each turn because callbacks can grow both vectors. The count
        // holds because order_ shrinks just in Compact, which busy_ holds off.
        for (std::size_t i = 0; i < count; ++i) {
            TweenState* t = slots_[order_[i]].get();
            if (t && t->alive && !t->paused) Advance(*t, t->unscaled ? unscaled_dt_sec : dt_sec);
        }
        --busy_;
        if (busy_ == 0) Compact();
    }

    void Advance(TweenState& t, float dt_sec) {
        if (!t.Live()) {
            t.alive = false;  // the owner died: nothing more runs, not even OnComplete
            return;
        }
        t.running = true;
        // Negative frame times count as 0. A 0.1 s frame at speed 2 moves the tween 0.2 s.
        const bool done = Run(t, std::max(0.0f, dt_sec) * t.speed);
        t.running = false;
        if (!t.Live()) return;
        // Runs after the steps were applied and stays silent during the delay. It may kill the
        // tween, hence the second alive test before completing.
        if (t.on_update && t.delay_left_sec <= 0) t.on_update();
        if (done && t.alive) Complete(t);
    }

    // Moves the tween on by dt_sec of its own time, passing leftovers from the delay to the first pass and
    // from each pass to the next. True once the last pass has ended.
    bool Run(TweenState& t, double left_sec) {
        for (;;) {
            // Tested at the top of each turn, so it serves both a Kill from outside, which enters
            // with no time, and a request made by a callback in the last sweep.
            if (t.finish_requested) {
                t.finish_requested = false;
                t.finishing = true;
                t.delay_left_sec = 0;
                left_sec = Remaining(t);
            }
            if (t.delay_left_sec > 0) {
                // With 0.1 s to spend and 0.04 s of delay left, 0.06 s goes on into the first
                // pass.
                const double used = std::min(left_sec, t.delay_left_sec);
                t.delay_left_sec -= used;
                left_sec -= used;
                if (t.delay_left_sec > kEps) return false;
                t.delay_left_sec = 0;
            }
            const double dur = t.duration_sec;
            // Never takes more than the rest of this pass, so each pass is applied at its exact
            // end before the next begins, however long the frame.
            const double take = std::min(left_sec, dur - t.pass_sec);
            t.pass_sec += take;
            left_sec -= take;
            // Snapping to the full length lets the plain comparison below decide whether the pass
            // has ended.
            if (dur - t.pass_sec <= kEps) t.pass_sec = dur;
            const double pos = Position(t);
            Sweep(t, t.prev_pos, pos, true);
            t.prev_pos = pos;
            if (!t.Live()) return false;
            // Goes back before the pass is counted, so Remaining still sees the right pass number
            // and the rest of this pass.
            if (t.finish_requested) continue;
            if (t.pass_sec < dur) return false;

            ++t.pass;
            const bool endless = t.loops < 0;
            if (endless ? t.finishing : t.pass >= t.loops) return true;
            // Leftover time carries on: 0.7 s into a 0.5 s loop puts the next pass at 0.2 s. Yoyo
            // keeps prev_pos, so the next sweep runs back from where this one stopped.
            t.pass_sec = 0;
            if (t.loop_type == LoopType::Restart) {
                // Rewind every step to its start, then let callbacks at 0 run again.
                Sweep(t, t.prev_pos, Position(t), false);
                t.prev_pos = -1;
            }
            // Without this the loop would spin forever, since a pass of no length uses up no time.
            if (endless && dur <= kEps) return false;  // an empty endless loop: one pass a frame
        }
    }

    // Time to the very end, or to the end of the current pass when endless. Three loops of 0.5 s,
    // 0.2 s into the second, leave 2 * 0.5 - 0.2 = 0.8 s.
    static double Remaining(const TweenState& t) {
        if (t.loops < 0) return t.duration_sec - t.pass_sec;
        return static_cast<double>(t.loops - t.pass) * t.duration_sec - t.pass_sec;
    }

    // Odd yoyo passes are mirrored, then the sequence's ease bends the whole timeline. On 2 s, 0.5
    // s into the second yoyo pass is 1.5 s, and InQuad turns that into 1.125 s. Overshooting
    // curves can give a position outside the timeline.
    static double Position(const TweenState& t) {
        const double dur = t.duration_sec;
        double pos = t.loop_type == LoopType::Yoyo && t.pass % 2 == 1 ? dur - t.pass_sec : t.pass_sec;
        if (t.ease != Ease::Linear && dur > 0) pos = dur * Evaluate(t.ease, static_cast<float>(pos / dur));
        return pos;
    }

    // Applies every step the playhead touched going from `from` to `to` (either way), in the order it met
    // them, so the last one met wins where two steps drive the same property. Callbacks run when crossed.
    static void Sweep(TweenState& t, double from, double to, bool fire) {
        const bool forward = to >= from;
        const double lo = std::min(from, to), hi = std::max(from, to);
        const std::size_t n = t.steps.size();
        for (std::size_t k = 0; k < n; ++k) {
            Step& s = t.steps[forward ? k : n - 1 - k];
            if (s.guarded && !s.guard.Get()) continue;  // its target is gone; the rest plays on
            if (s.kind == StepKind::Callback) {
                if (!fire || !s.call) continue;
                // The window leaves out `from` and takes in `to`, so a callback at 0.3 s fires on
                // the frame that lands there and not on the next. For the same reason one at a
                // yoyo's turning point fires once, not again on the way back.
                const bool crossed = forward ? from < s.start_sec - kEps && s.start_sec - kEps <= to
                                             : to <= s.start_sec + kEps && s.start_sec + kEps < from;
                if (!crossed) continue;
                s.call();
                // The callback may have killed the tween or destroyed its owner, so no further
                // step may be applied.
                if (!t.Live()) return;
                continue;
            }
            if (s.start_sec > hi + kEps || s.End() < lo - kEps) continue;
            // Uses the final position, not the crossing: a step from 0.2 s to 0.4 s passed by a
            // jump from 0.1 s to 0.6 s lands on its end value.
            Apply(s, Progress(s, to));
        }
    }

    // The flag is cleared before the callback, so inside OnComplete the tween's own handle no
    // longer resolves and can't complete it a second time.
    void Complete(TweenState& t) {
        const bool owner_alive = t.Live();
        t.alive = false;
        if (owner_alive && t.on_complete) t.on_complete();
    }

public:
    // A cleared state for a new tween: a finished one's storage (its steps' capacity) when there is one.
    std::unique_ptr<TweenState> Fresh() {
        if (spare_.empty()) return std::make_unique<TweenState>();
        std::unique_ptr<TweenState> t = std::move(spare_.back());
        spare_.pop_back();
        // Set aside because assigning a blank state would throw away the vector's capacity.
        std::vector<Step> steps = std::move(t->steps);
        *t = TweenState();
        t->steps = std::move(steps);
        return t;
    }

private:
    // Must run only while busy_ is 0, as it takes tweens out of their slots and may free them.
    void Compact() {
        for (std::uint32_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i] && !slots_[i]->alive) {
                // Kept for the next tween, so tweens made every frame allocate nothing once warm; its
                // closures go now, so nothing they hold outlives the tween.
                std::unique_ptr<TweenState> done = std::move(slots_[i]);
                if (spare_.size() < kMaxSpare) {
                    done->steps.clear();
                    done->on_update = nullptr;
                    done->on_complete = nullptr;
                    spare_.push_back(std::move(done));
                }
                free_.push_back(i);
            }
        }
        // Stale entries must go before a freed slot is reused; otherwise the new tween would be
        // listed twice and advance twice a frame.
        std::erase_if(order_, [this](std::uint32_t slot) { return !slots_[slot]; });
    }

    static constexpr std::size_t kMaxSpare = 512;
    std::vector<std::unique_ptr<TweenState>> spare_;

    std::vector<std::unique_ptr<TweenState>> slots_;
    // Indices of empty entries in slots_, reused last freed first.
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> order_;  // slots in the order their tweens were made: later ones win
    std::uint64_t next_serial_ = 1;     // never reused, so a stale handle can't resolve to a new tween
    // Compared with the wanted loop but never dereferenced, so it may outlive what it points to.
    FrameLoop* loop_ = nullptr;
    Connection conn_;
    bool pinned_ = false;
    int busy_ = 0;  // >0 while user callbacks may be running: nothing is freed
};

// ---- handles

namespace {
TweenState* Resolve(const TweenHandle& h) {
    return TweenRunner::Get().Resolve(h);
}
}  // namespace

// Resolve alone still finds a tween whose owner died since the last frame, so Live is asked as
// well.
bool TweenHandle::IsActive() const {
    const TweenState* t = Resolve(*this);
    return t && t->Live();
}

bool TweenHandle::IsPlaying() const {
    const TweenState* t = Resolve(*this);
    return t && t->Live() && !t->paused;
}

void TweenHandle::Kill(bool complete) {
    if (TweenState* t = Resolve(*this)) TweenRunner::Get().Kill(*t, complete);
}

TweenHandle TweenHandle::Play() {
    if (TweenState* t = Resolve(*this)) t->paused = false;
    return *this;
}

TweenHandle TweenHandle::Pause() {
    if (TweenState* t = Resolve(*this)) t->paused = true;
    return *this;
}

// Length of one pass, without delay, loops or speed; 0 once the tween has ended.
float TweenHandle::Duration() const {
    const TweenState* t = Resolve(*this);
    return t ? static_cast<float>(t->duration_sec) : 0.0f;
}

TweenHandle TweenHandle::Append(TweenHandle tween) {
    if (TweenState* t = Resolve(*this)) TweenRunner::Get().InsertTween(*t, t->duration_sec, tween);
    return *this;
}

TweenHandle TweenHandle::Join(TweenHandle tween) {
    if (TweenState* t = Resolve(*this)) TweenRunner::Get().InsertTween(*t, t->last_block_sec, tween);
    return *this;
}

// Also moves the point Join lines up with, so a following Join starts together with this part.
TweenHandle TweenHandle::Insert(float at_sec, TweenHandle tween) {
    if (TweenState* t = Resolve(*this)) TweenRunner::Get().InsertTween(*t, at_sec, tween);
    return *this;
}

// Join after an interval starts at the beginning of the gap, not at its end.
TweenHandle TweenHandle::AppendInterval(float sec) {
    if (TweenState* t = Resolve(*this)) {
        t->last_block_sec = t->duration_sec;
        t->duration_sec += std::max(0.0f, sec);
    }
    return *this;
}

TweenHandle TweenHandle::AppendCallback(std::function<void()> fn) {
    if (TweenState* t = Resolve(*this)) {
        t->last_block_sec = t->duration_sec;
        TweenRunner::InsertCallback(*t, t->duration_sec, std::move(fn));
    }
    return *this;
}

// Unlike AppendCallback, leaves the point used by Join where it was.
TweenHandle TweenHandle::InsertCallback(float at_sec, std::function<void()> fn) {
    if (TweenState* t = Resolve(*this)) TweenRunner::InsertCallback(*t, at_sec, std::move(fn));
    return *this;
}

TweenHandle TweenHandle::SetLoops(int count, LoopType type) {
    if (TweenState* t = Resolve(*this)) {
        // Any negative count means endless and 0 is read as 1. The count is in passes, so a yoyo
        // needs 2 to go out and come back.
        t->loops = count < 0 ? -1 : std::max(1, count);
        t->loop_type = type;
    }
    return *this;
}

// On a sequence the curve bends the playhead and the parts keep their own curves; on a plain tween
// it replaces the curve of each step.
TweenHandle TweenHandle::SetEase(Ease ease) {
    if (TweenState* t = Resolve(*this)) {
        if (t->is_sequence) {
            t->ease = ease;
        } else {
            for (Step& s : t->steps) s.ease = ease;
        }
    }
    return *this;
}

// Replaces whatever delay is left. The delay runs in the tween's own time, so 1 s at speed 2 lasts
// 0.5 s.
TweenHandle TweenHandle::SetDelay(float delay_sec) {
    if (TweenState* t = Resolve(*this)) t->delay_left_sec = std::max(0.0f, delay_sec);
    return *this;
}

// Speed 0 halts the tween without pausing it, so IsPlaying still says true.
TweenHandle TweenHandle::SetSpeed(float speed) {
    if (TweenState* t = Resolve(*this)) t->speed = std::max(0.0f, speed);
    return *this;
}

TweenHandle TweenHandle::SetUnscaled(bool unscaled) {
    if (TweenState* t = Resolve(*this)) t->unscaled = unscaled;
    return *this;
}

// Changes whose death ends the tween, but not the guards already on its steps, which stay tied to
// the node they were built for. An empty handle leaves the tween unowned.
TweenHandle TweenHandle::SetOwner(NodeHandle owner) {
    if (TweenState* t = Resolve(*this)) {
        t->owner = owner;
        t->owned = !Empty(owner);
    }
    return *this;
}

TweenHandle TweenHandle::OnUpdate(std::function<void()> fn) {
    if (TweenState* t = Resolve(*this)) t->on_update = std::move(fn);
    return *this;
}

TweenHandle TweenHandle::OnComplete(std::function<void()> fn) {
    if (TweenState* t = Resolve(*this)) t->on_complete = std::move(fn);
    return *this;
}

// ---- factories

namespace {

// A one-step tween owned by `owner` (when given), which also bounds the step's target.
TweenHandle Start(Step s, NodeHandle owner) {
    auto t = TweenRunner::Get().Fresh();
    // A negative duration becomes 0, and the step then reaches its end value on the first advance.
    s.dur_sec = std::max(0.0, s.dur_sec);
    if (!Empty(owner)) {
        t->owner = owner;
        t->owned = true;
        s.guard = owner;
        s.guarded = true;
    }
    t->duration_sec = s.dur_sec;
    t->steps.push_back(std::move(s));
    // Nothing is applied yet; the tween first moves on a later loop update, which leaves room for
    // chained settings.
    return TweenRunner::Get().Add(std::move(t));
}

Step PropertyStep(StepKind kind, void* target, float dur_sec, Ease ease) {
    Step s;
    s.kind = kind;
    s.target = target;
    s.dur_sec = dur_sec;
    s.ease = ease;
    return s;
}

TweenHandle NodeStep(const char* what, Node* node, StepKind kind, Vec2 to, float dur_sec, Ease ease) {
    if (!node) {
        Log::Warn("tween", std::string(what) + " on a null node; nothing animates");
        return {};
    }
    Step s = PropertyStep(kind, node, dur_sec, ease);
    s.to[0] = to.x, s.to[1] = to.y;
    return Start(std::move(s), node->Handle());
}

// A component's node, or nullptr (logged) when the component is missing or not on a node.
Node* NodeOf(const char* what, const Component* c) {
    if (c && c->node()) return c->node();
    Log::Warn("tween", std::string(what) + (c ? " on a component without a node" : " on a null component") +
                           "; nothing animates");
    return nullptr;
}

// Expects a node that isn't null; the callers check it through NodeOf.
TweenHandle ColorStep(StepKind kind, void* target, Node* node, Color to, float dur_sec, Ease ease) {
    Step s = PropertyStep(kind, target, dur_sec, ease);
    s.to[0] = to.r, s.to[1] = to.g, s.to[2] = to.b, s.to[3] = to.a;
    return Start(std::move(s), node->Handle());
}

}  // namespace

TweenHandle Tweens::MoveTo(Node* node, Vec2 to, float dur_sec, Ease ease) {
    return NodeStep("MoveTo", node, StepKind::Position, to, dur_sec, ease);
}

TweenHandle Tweens::ScaleTo(Node* node, Vec2 to, float dur_sec, Ease ease) {
    return NodeStep("ScaleTo", node, StepKind::Scale, to, dur_sec, ease);
}

TweenHandle Tweens::ScaleTo(Node* node, float to, float dur_sec, Ease ease) {
    return ScaleTo(node, Vec2{to, to}, dur_sec, ease);
}

TweenHandle Tweens::RotateTo(Node* node, float to_deg, float dur_sec, Ease ease) {
    return NodeStep("RotateTo", node, StepKind::Rotation, {to_deg, 0}, dur_sec, ease);
}

TweenHandle Tweens::ColorTo(Image* image, Color to, float dur_sec, Ease ease) {
    Node* node = NodeOf("ColorTo", image);
    return node ? ColorStep(StepKind::ImageColor, image, node, to, dur_sec, ease) : TweenHandle{};
}

TweenHandle Tweens::ColorTo(Text* text, Color to, float dur_sec, Ease ease) {
    Node* node = NodeOf("ColorTo", text);
    return node ? ColorStep(StepKind::TextColor, text, node, to, dur_sec, ease) : TweenHandle{};
}

TweenHandle Tweens::FadeTo(CanvasGroup* group, float to, float dur_sec, Ease ease) {
    Node* node = NodeOf("FadeTo", group);
    if (!node) return {};
    Step s = PropertyStep(StepKind::GroupAlpha, group, dur_sec, ease);
    s.to[0] = to;
    return Start(std::move(s), node->Handle());
}

// Without an owner nothing guards the pointer, so the caller must keep the float alive until the
// tween ends.
TweenHandle Tweens::To(float* target, float to, float dur_sec, NodeHandle owner, Ease ease) {
    if (!target) {
        Log::Warn("tween", "To on a null float; nothing animates");
        return {};
    }
    Step s = PropertyStep(StepKind::FloatPtr, target, dur_sec, ease);
    s.to[0] = to;
    return Start(std::move(s), owner);
}

TweenHandle Tweens::To(std::function<float()> get, std::function<void(float)> set, float to, float dur_sec,
                       NodeHandle owner, Ease ease) {
    if (!get || !set) {
        Log::Warn("tween", "To without a getter and a setter; nothing animates");
        return {};
    }
    Step s = PropertyStep(StepKind::Setter, nullptr, dur_sec, ease);
    // The getter is called when the step is first applied, not here.
    s.get = std::move(get);
    s.set = std::move(set);
    s.to[0] = to;
    return Start(std::move(s), owner);
}

TweenHandle Tweens::Value(float from, float to, float dur_sec, std::function<void(float)> on_update,
                          NodeHandle owner, Ease ease) {
    Step s = PropertyStep(StepKind::Setter, nullptr, dur_sec, ease);
    s.set = std::move(on_update);
    s.from[0] = from;
    s.to[0] = to;
    // Marks the start as known, so Capture never runs and the missing getter doesn't matter.
    s.captured = true;
    return Start(std::move(s), owner);
}

// Starts with no steps and no length, so parts have to be added before it next advances; an empty
// one with no delay completes at once.
TweenHandle Tweens::Sequence(NodeHandle owner) {
    auto t = TweenRunner::Get().Fresh();
    t->is_sequence = true;
    t->owner = owner;
    t->owned = !Empty(owner);
    return TweenRunner::Get().Add(std::move(t));
}

void Tweens::KillAll(NodeHandle owner, bool complete) {
    TweenRunner::Get().KillAll(owner, complete);
}

int Tweens::Count() {
    return TweenRunner::Get().Count();
}

void Tweens::UseLoop(FrameLoop& loop) {
    TweenRunner::Get().UseLoop(loop);
}

void Tweens::Reset() {
    TweenRunner::Get().Reset();
}

}  // namespace wobble
