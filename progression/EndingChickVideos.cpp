/*
 * Plays four looping videos side by side for a set time. PlayAndWait creates a player for each
 * slot and asks it to prepare its file; Update waits for them, starts them together, reveals the
 * slots by StaggerDelay and finally stops everything and reports back. phase_time_ restarts at
 * each phase, so the delays and the total time count from the moment the wall runs, not from the
 * call. Both waits are bounded, so slow or failed videos cannot hold up the ending.
 */
#include "progression/EndingChickVideos.h"

#include <algorithm>

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/video/RawImage.h"

namespace wobble {

const std::array<const char*, EndingChickVideos::kSlots> EndingChickVideos::RelativePaths = {
    "videos/ending2_chick1_a16.mp4", "videos/ending2_chick2_a16.mp4", "videos/ending2_chick3_a16.mp4",
    "videos/ending2_chick4_a16.mp4"};

std::string EndingChickVideos::VideoLocation(const std::string& data_dir, const std::string& relative) {
    std::string path = data_dir.empty() ? relative : data_dir + "/" + relative;
    if (path.find("://") != std::string::npos) return path;
    std::replace(path.begin(), path.end(), '\\', '/');
    return "file://" + path;
}

void EndingChickVideos::Awake() {
    LookUp();
    for (Slot& s : slots_)
        if (Node* n = s.node.Get()) n->SetActive(false);
}

void EndingChickVideos::LookUp() {
    // Both Awake and PlayAndWait come here, so the search and its warnings happen only once. A
    // slot that was not found keeps an empty handle and a null image, which the other methods
    // check for.
    if (looked_up_) return;
    looked_up_ = true;
    for (int i = 0; i < kSlots; ++i) {
        Node* slot = node()->Find("slot" + std::to_string(i + 1));
        if (!slot) {
            Log::Warn("ending", node()->Path() + "/slot" + std::to_string(i + 1) + " is missing");
            continue;
        }
        slots_[i].node = slot->Handle();
        Node* img = slot->Find("img");
        if (!img) continue;
        slots_[i].image = img->GetComponent<RawImage>();
        if (!slots_[i].image) slots_[i].image = img->AddComponent<RawImage>();
        // One texel cropped on every side: the scaler's edge pixels blend with the outside.
        slots_[i].image->uv_min = {1.0f / kWidth, 1.0f / kHeight};
        // Together with uv_min this samples from 1/256 to 255/256 across and from 1/112 to 111/112
        // up.
        slots_[i].image->uv_size = {(kWidth - 2.0f) / kWidth, (kHeight - 2.0f) / kHeight};
        img->SetActive(false);
    }
}

void EndingChickVideos::PlayAndWait(float total_sec, std::function<void()> on_done) {
    LookUp();
    // Ends a wall that is still running before its players are replaced. The earlier on_done is
    // then overwritten without being called.
    StopAll();
    total_sec_ = total_sec;
    on_done_ = std::move(on_done);
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = slots_[i];
        if (Node* n = s.node.Get()) n->SetActive(true);
        s.player = VideoPlayer::Create();
        s.player->SetLooping(true);
        if (s.image) {
            s.image->SetSource(s.player.get());
            // The slot is active from now on, but its picture stays hidden until the slot's
            // stagger delay has passed.
            s.image->node()->SetActive(false);
        }
        // FFmpeg opens plain paths; the file:// form is how the location is written down.
        std::string location = VideoLocation(Assets::Dir(), RelativePaths[i]);
        if (location.rfind("file://", 0) == 0) location.erase(0, 7);
        s.player->Prepare(location, kWidth, kHeight);
    }
    phase_ = Phase::Preparing;
    phase_time_ = 0;
}

void EndingChickVideos::StartAll() {
    for (Slot& s : slots_)
        if (s.player && !s.player->HasFailed()) s.player->Play();
}

void EndingChickVideos::Update(float dt_sec) {
    phase_time_ += dt_sec;
    auto all = [&](auto&& test) {
        // A slot without a player passes any test, so it never holds the others back.
        return std::all_of(slots_.begin(), slots_.end(),
                           [&](const Slot& s) { return !s.player || test(*s.player); });
    };
    switch (phase_) {
        case Phase::Idle:
            return;
        case Phase::Preparing:
            // A failed player counts as finished preparing; otherwise one broken file would cost
            // the full 5 seconds.
            if (!all([](const VideoPlayer& p) { return p.IsPrepared() || p.HasFailed(); }) &&
                phase_time_ < kPrepareWait_sec)
                return;
            if (phase_time_ >= kPrepareWait_sec)
                Log::Warn("ending", "videos not prepared in 5 s; starting anyway");
            // The first-frame check below follows in the same update, with its own time starting
            // at zero.
            StartAll();
            phase_ = Phase::FirstFrame;
            phase_time_ = 0;
            [[fallthrough]];
        case Phase::FirstFrame: {
            const bool none_can = all([](const VideoPlayer& p) { return p.HasFailed(); });
            // True as soon as one player has shown a frame or moved past 0.01 s; the wall does not
            // wait for all four.
            const bool shown =
                !all([](const VideoPlayer& p) { return p.FramesShown() == 0 && p.Time() <= 0.01; });
            if (!shown && !none_can && phase_time_ < kFirstFrameWait_sec) return;
            phase_ = Phase::Running;
            phase_time_ = 0;
            return;
        }
        case Phase::Running:
            break;
    }
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = slots_[i];
        if (!s.player) continue;
        // With delays of 0, 2, 4 and 6 s, a total of 5 s reveals only the first three slots, so
        // total_sec must exceed 6 for the last one to be seen for any time.
        if (phase_time_ >= StaggerDelay[i]) {
            if (!visible[i]) {
                visible[i] = true;
                if (s.image) s.image->node()->SetActive(true);
            }
            // Also starts a player that was not playing after StartAll, for instance one that was
            // not ready when the wait ran out.
            if (!s.player->IsPlaying() && !s.player->HasFailed()) s.player->Play();
        }
        // Hidden players advance too, so a video revealed later does not begin only at that
        // moment.
        s.player->Advance(dt_sec);
    }
    if (phase_time_ < total_sec_) return;
    StopAll();
    // Called after StopAll and from a local, so the callback can start a new wall without it being
    // stopped here or its own function being replaced while it runs.
    if (auto done = std::move(on_done_)) done();
}

void EndingChickVideos::StopAll() {
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = slots_[i];
        if (s.player) s.player->Stop();
        if (s.image) {
            // The image was given a bare pointer to the player, so it has to let go before the
            // player is released below.
            s.image->SetSource(nullptr);
            s.image->node()->SetActive(false);
        }
        s.player.reset();
        visible[i] = false;
        if (Node* n = s.node.Get()) n->SetActive(false);
    }
    phase_ = Phase::Idle;
}

const VideoPlayer* EndingChickVideos::Player(int slot) const {
    return slot >= 0 && slot < kSlots ? slots_[slot].player.get() : nullptr;
}

// A wall destroyed while running ends silently: its callback is dropped and not called.
void EndingChickVideos::OnDestroy() {
    // The slots go with this node (their images may already be gone): only the players are released.
    on_done_ = nullptr;
    for (Slot& s : slots_) s.player.reset();
    phase_ = Phase::Idle;
}

}  // namespace wobble
