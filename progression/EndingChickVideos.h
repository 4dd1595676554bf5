#pragma once
// The escape ending's wall of four looping chick videos. Slots "slot1".."slot4" each hold an "img" drawn
// by a RawImage; the videos start together once prepared and the slots appear one after another.
#include <array>
#include <functional>
#include <memory>

#include "platform/scene/Node.h"
#include "platform/video/VideoPlayer.h"

namespace wobble {

class RawImage;

class EndingChickVideos : public Component {
public:
    static constexpr int kSlots = 4;
    static constexpr int kWidth = 256, kHeight = 112;
    static const std::array<const char*, kSlots> RelativePaths;
    static constexpr std::array<float, kSlots> StaggerDelay = {0, 2, 4, 6};
    // Bounds of the waits before the wall runs.
    static constexpr float kPrepareWait_sec = 5, kFirstFrameWait_sec = 1;

    // The location of a shipped video: the assets folder joined with the relative path, as a file:// URL
    // unless it already names a scheme, with backslashes made slashes.
    static std::string VideoLocation(const std::string& data_dir, const std::string& relative);

    // Starts the wall for total_sec (after the waits); on_done runs once when it has stopped.
    void PlayAndWait(float total_sec, std::function<void()> on_done);
    // Stops every player, hides the slots and releases the players.
    void StopAll();
    bool Running() const { return phase_ != Phase::Idle; }
    // Still waiting for the players to open their files.
    bool Preparing() const { return phase_ == Phase::Preparing; }
    // The player of a slot while the wall runs, else nullptr.
    const VideoPlayer* Player(int slot) const;
    bool SlotVisible(int slot) const { return visible[slot]; }

    void Awake() override;
    bool WantsUpdate() const override { return phase_ != Phase::Idle; }
    void Update(float dt_sec) override;
    void OnDestroy() override;

    std::array<bool, kSlots> visible{};

private:
    enum class Phase { Idle, Preparing, FirstFrame, Running };
    struct Slot {
        NodeHandle node;
        RawImage* image = nullptr;
        std::unique_ptr<VideoPlayer> player;
    };
    void LookUp();
    void StartAll();

    std::array<Slot, kSlots> slots_;
    Phase phase_ = Phase::Idle;
    float phase_time_ = 0, total_sec_ = 0;
    std::function<void()> on_done_;
    bool looked_up_ = false;
};

}  // namespace wobble
