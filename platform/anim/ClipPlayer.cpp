/*
 * Moves a playhead through a label's frame range and writes the sampled track values into a node
 * tree. Play and the gotos choose a range through SetRange and then call ApplyPose; Update
 * advances the playhead and lets FireEvents pose and announce each event frame it crosses.
 * ApplyPose hands each track to ApplyTrack, which finds the target node when first needed and
 * keeps it in bindings_. Handlers run in the middle of an update and may call back into the
 * player, so generation_ tells Update whether the range or clip it was working on still stands.
 */
#include "platform/anim/ClipPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/scene/Template.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace wobble {

namespace {
// A stalled frame on a short loop could mean thousands of passes; beyond this many, whole passes are
// skipped without their events.
constexpr int kMaxPassesPerUpdate = 8;
}  // namespace

bool ClipPlayer::SetClip(const std::string& resource_path) {
    SetClip(Clips::Load(resource_path));
    return clip_ != nullptr;
}

void ClipPlayer::SetClip(std::shared_ptr<const Clip> clip) {
    clip_ = std::move(clip);
    // Bindings match tracks by index, so those of the previous clip cannot be carried over. Fresh
    // ones also let problems be logged again for the new clip.
    bindings_.assign(clip_ ? clip_->tracks.size() : 0, Binding{});
    label_.clear();
    has_range_ = false;
    playing_ = false;
    pose_pending_ = false;
    time_frames_ = 0;
    cycles_ = 0;
    ++generation_;
}

std::string ClipPlayer::Where() const {
    return node() ? node()->Path() : std::string("(detached player)");
}

// Play and both gotos come through here. It resets the playhead and moves generation_ on, but
// leaves playing_ and the pose to the caller, which must set any other start time before it calls
// ApplyPose.
void ClipPlayer::SetRange(const std::string& label, int start_frame, int frame_count, bool loop) {
    label_ = label;
    has_range_ = true;
    range_start_ = start_frame;
    // NormalizedTime divides by this count and Update subtracts it once per pass, so it must not
    // be zero.
    range_count_ = std::max(1, frame_count);
    loop_ = loop;
    time_frames_ = 0;
    cycles_ = 0;
    ++generation_;
}

// The clip and label are checked before anything changes, so a failed call leaves the current
// playback running. On a 20-frame loop, a normalized_time of 2.5 gives cycles_ 2 and time_frames_
// 10. On a once-label it is clamped to 1, which puts the playhead at 20, and the next update that
// advances finishes the label.
bool ClipPlayer::Play(const std::string& label, float normalized_time, std::optional<float> speed) {
    if (!clip_) {
        Log::Warn("anim", Where() + ": Play(\"" + label + "\") with no clip");
        return false;
    }
    const ClipLabel* l = clip_->FindLabel(label);
    if (!l) {
        Log::Warn("anim", clip_->source + ": no label \"" + label + "\" (has " + clip_->LabelNames() +
                              "), asked by " + Where());
        return false;
    }
    if (speed) SetSpeed(*speed);
    SetRange(l->name, l->start_frame, l->FrameCount(), l->loop);
    double t = std::isfinite(normalized_time) ? std::max(0.0, static_cast<double>(normalized_time)) : 0.0;
    if (loop_) {
        cycles_ = std::floor(t);
        t -= cycles_;
    } else {
        t = std::min(t, 1.0);
    }
    time_frames_ = t * range_count_;
    playing_ = true;
    ApplyPose();
    return true;
}

bool ClipPlayer::GotoAndStop(const std::string& label) {
    const ClipLabel* l = clip_ ? clip_->FindLabel(label) : nullptr;
    if (!l) {
        Log::Warn("anim",
                  (clip_ ? clip_->source + ": no label \"" + label + "\" (has " + clip_->LabelNames() + ")"
                         : "GotoAndStop(\"" + label + "\") with no clip") +
                      ", asked by " + Where());
        return false;
    }
    SetRange(l->name, l->start_frame, l->FrameCount(), l->loop);
    playing_ = false;
    ApplyPose();
    return true;
}

bool ClipPlayer::GotoAndStop(int frame) {
    if (!clip_) {
        Log::Warn("anim", Where() + ": GotoAndStop(" + std::to_string(frame) + ") with no clip");
        return false;
    }
    SetRange("", 1, clip_->frame_count, false);
    // The playhead is an offset from the range start, so frame 1 is offset 0.
    time_frames_ = std::clamp(frame, 1, clip_->frame_count) - 1;
    playing_ = false;
    ApplyPose();
    return true;
}

void ClipPlayer::Stop() {
    playing_ = false;
    // Lets an Update that is in the middle of raising events see that a handler stopped it.
    ++generation_;
}

void ClipPlayer::SetSpeed(float speed) {
    // Written as a positive test because comparisons with not-a-number are false, which sends that
    // value to 0 as well.
    speed_ = speed > 0 ? speed : 0;
}

float ClipPlayer::NormalizedTime() const {
    if (!has_range_) return 0;
    return static_cast<float>(cycles_ + time_frames_ / range_count_);
}

int ClipPlayer::CurrentFrame() const {
    if (!has_range_) return 0;
    // A finished once-label has its playhead at range_count_, one past the last offset. For frames
    // 5..8 that is 4, cut to 3, which reports frame 8.
    const int offset = std::min(static_cast<int>(std::floor(time_frames_)), range_count_ - 1);
    return range_start_ + offset;
}

int ClipPlayer::FrameCount(const std::string& label) const {
    if (!clip_) return 0;
    if (label.empty()) return clip_->frame_count;
    const ClipLabel* l = clip_->FindLabel(label);
    return l ? l->FrameCount() : 0;
}

void ClipPlayer::OnEnable() {
    if (pose_pending_) ApplyPose();
}

void ClipPlayer::Update(float dt_sec) {
    if (!playing_ || !clip_) return;
    const float dt = unscaled_time ? Services::Loop().UnscaledDeltaTime() : dt_sec;
    // The negated test also rejects not-a-number. An infinite step has to go too: subtracting
    // passes would never bring target below count, and a loop would not end.
    if (!(dt > 0) || !std::isfinite(dt) || speed_ <= 0) return;
    // Handlers may replace the clip or replay; hold this one and stop as soon as they do.
    const std::shared_ptr<const Clip> clip = clip_;
    const std::uint64_t generation = generation_;
    const double count = range_count_;
    double target = time_frames_ + static_cast<double>(dt) * clip->fps * speed_;
    int passes = 0;
    // Each turn covers one stretch up to the target or the range's end. With count 10, a playhead
    // at 8 and 5 frames to add, target is 13: events from 8 up to 10 fire, the wrap leaves target
    // 3, then events from 0 up to 3 fire and the playhead rests at 3.
    for (;;) {
        if (!FireEvents(time_frames_, std::min(target, count), generation, *clip)) return;
        if (target < count) {
            // FireEvents leaves the playhead on the last event it raised, so the real position is
            // written afterwards.
            time_frames_ = target;
            break;
        }
        if (!loop_) {
            // The final state and pose are in place before onFinish runs, and nothing is touched
            // after it, so a handler that calls Play keeps its new playback.
            time_frames_ = count;
            playing_ = false;
            ApplyPose();
            const std::string finished = label_;  // a handler may play another label
            onFinish.Invoke(finished);
            return;
        }
        target -= count;
        time_frames_ = 0;
        cycles_ += 1;
        // With count 2 and target 25, eight passes leave 9. The four whole passes in it are added
        // to cycles_ and target becomes 1, so NormalizedTime still comes out right at 12.5.
        if (++passes >= kMaxPassesPerUpdate && target >= count) {
            cycles_ += std::floor(target / count);
            target = std::fmod(target, count);
        }
    }
    ApplyPose();
}

// Returns false when a handler's action means Update must drop the rest of its step. The window
// includes its start but not its end: for a range starting at frame 5, going from 0.5 to 2 gives
// first 6 and last 6, and frame 7 waits for the next window.
bool ClipPlayer::FireEvents(double from_frames, double to_frames, std::uint64_t generation,
                            const Clip& clip) {
    if (to_frames <= from_frames) return true;
    // An event at offset e fires when from <= e < to: reached this frame, not already fired last frame.
    const int first = range_start_ + static_cast<int>(std::ceil(from_frames));
    const int last =
        std::min(range_start_ + static_cast<int>(std::ceil(to_frames)) - 1, range_start_ + range_count_ - 1);
    // The binary search relies on clip.events being sorted by frame.
    auto it = std::lower_bound(clip.events.begin(), clip.events.end(), first,
                               [](const ClipEvent& e, int frame) { return e.frame < frame; });
    for (; it != clip.events.end() && it->frame <= last; ++it) {
        // Puts the playhead exactly on the event, so a handler that reads CurrentFrame or the
        // nodes sees that frame and not the end of the step.
        time_frames_ = it->frame - range_start_;
        ApplyPose();
        onEvent.Invoke(it->name, it->arg);
        // A handler that replays, stops, swaps the clip or hides the node ends this frame's advance.
        if (generation_ != generation || !IsActiveAndEnabled()) return false;
    }
    return true;
}

void ClipPlayer::ApplyPose() {
    if (!clip_ || !has_range_) return;
    if (!IsActiveAndEnabled()) {
        pose_pending_ = true;
        return;
    }
    pose_pending_ = false;
    // Caps the sample at the range's last frame, so tracks do not blend into the next label. For
    // frames 5..8, a playhead of 3.6 would be 8.6 and is sampled at 8.
    const float frame = static_cast<float>(
        std::min(range_start_ + time_frames_, static_cast<double>(range_start_ + range_count_ - 1)));
    for (std::size_t i = 0; i < clip_->tracks.size(); ++i)
        ApplyTrack(clip_->tracks[i], bindings_[i], frame, i);
}

// The binding is built when its handle yields no node, and reused while it does. The component
// checks happen only at that point, so an unusable binding stays so until it is rebuilt.
void ClipPlayer::ApplyTrack(const ClipTrack& track, Binding& b, float frame, std::size_t index) {
    Node* n = b.node.Get();
    if (!n) {
        n = track.target.empty() ? node() : node()->Find(track.target);
        const auto report = [&](const std::string& what) {
            if (b.reported) return;
            b.reported = true;
            Log::Warn("anim", clip_->source + ": track " + std::to_string(index + 1) + " (\"" + track.target +
                                  "\" " + ClipPropertyName(track.property) + "): " + what);
        };
        if (!n) {
            // Looked up again every frame (it may appear later), but the message is built only once.
            if (!b.reported) report("no node \"" + track.target + "\" under " + Where());
            return;
        }
        // Carries the reported flag over, so a track that has already logged a problem stays quiet
        // when its node is found again.
        b = Binding{n->Handle(),
                    n->GetComponent<Image>(),
                    n->GetComponent<Text>(),
                    n->GetComponent<CanvasGroup>(),
                    false,
                    b.reported};
        const bool needs_colour =
            track.property == ClipProperty::Color || track.property == ClipProperty::Alpha;
        // The switch below dereferences these pointers without testing them, so a property that
        // needs a component must be covered here.
        if ((needs_colour && !b.image && !b.text) || (track.property == ClipProperty::Sprite && !b.image) ||
            (track.property == ClipProperty::GroupAlpha && !b.group)) {
            b.unusable = true;
            const char* needed = track.property == ClipProperty::Sprite       ? "Image"
                                 : track.property == ClipProperty::GroupAlpha ? "CanvasGroup"
                                                                              : "Image or Text";
            report(n->Path() + " has no " + std::string(needed));
        }
    }
    if (b.unusable) return;
    switch (track.property) {
        case ClipProperty::PosX:
            n->position.x = track.NumberAt(frame);
            break;
        case ClipProperty::PosY:
            n->position.y = track.NumberAt(frame);
            break;
        case ClipProperty::ScaleX:
            n->scale.x = track.NumberAt(frame);
            break;
        case ClipProperty::ScaleY:
            n->scale.y = track.NumberAt(frame);
            break;
        case ClipProperty::Rotation:
            n->rotation = track.NumberAt(frame);
            break;
        case ClipProperty::Color:
            // On a node with both components the Image is driven and the Text is left alone.
            if (b.image)
                b.image->color = track.ColorAt(frame);
            else
                b.text->style.color = track.ColorAt(frame);
            break;
        case ClipProperty::Alpha:
            if (b.image)
                b.image->color.a = track.NumberAt(frame);
            else
                b.text->style.color.a = track.NumberAt(frame);
            break;
        case ClipProperty::GroupAlpha:
            b.group->alpha = track.NumberAt(frame);
            break;
        case ClipProperty::Sprite: {
            const std::string& sprite = track.keys[track.KeyIndexAt(frame)].sprite;
            if (b.image->sprite != sprite) b.image->sprite = sprite;
            break;
        }
        case ClipProperty::Active: {
            const bool active = track.keys[track.KeyIndexAt(frame)].number != 0;
            // SetActive is called only on a change, not on each update that samples the same key.
            if (n->ActiveSelf() != active) n->SetActive(active);
            break;
        }
    }
}

namespace {
void LoadClipPlayer(Node& n, TemplateFields& f) {
    // The component is added and its speed set before the clip is checked, so a template with a
    // faulty clip or label still gets a player, just one that is not playing.
    auto* player = n.AddComponent<ClipPlayer>();
    const std::string clip = f.String("clip", "");
    const std::string autoplay = f.String("autoplay", "");
    player->SetSpeed(f.Float("speed", 1));
    player->unscaled_time = f.Bool("unscaled", false);
    if (clip.empty()) {
        f.Error("\"clip\" must name a clip, e.g. \"Anim/gallery_bounce\"");
        return;
    }
    if (!player->SetClip(clip)) {
        f.Error("no clip \"" + clip + "\"");
        return;
    }
    if (autoplay.empty()) return;
    // Checked ahead of Play so that a wrong label is reported as a template error.
    if (!player->GetClip()->FindLabel(autoplay)) {
        f.Error("clip \"" + clip + "\" has no label \"" + autoplay + "\" (has " +
                player->GetClip()->LabelNames() + ")");
        return;
    }
    player->Play(autoplay);
}
}  // namespace

void RegisterClipComponents() {
    Templates::RegisterComponent("ClipPlayer", LoadClipPlayer);
}

}  // namespace wobble
