#pragma once
// The video window: a column of the built-in videos whose thumbnails load as they scroll into view;
// a tap opens the video, the link button the video service's search for the game. The thumbnails are
// freed when the window closes, so reopening it does not pile them up.
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/HttpClient.h"
#include "platform/ui/NetworkImage.h"
#include "services/YoutubeManager.h"
#include "shell/PopupBase.h"

namespace wobble {

// One video of the list: its thumbnail, or a spinning loading indicator until it is in.
class YoutubeSlot : public Component {
public:
    static constexpr PictureCap kThumbnailCap{640, 480};
    static constexpr std::size_t kMaxThumbnailBytes = 1u << 20;
    static constexpr float kSpin_deg_per_sec = 300;

    // Takes the video, forgets what was shown, stops a running load and shows the loading indicator.
    void Init(const VideoData& data);
    // Marks the slot seen; the first time, starts loading its thumbnail.
    void Show();
    // Opens the video's watch page.
    void OnClick();

    const VideoData* Data() const { return has_video_ ? &videoData : nullptr; }
    bool isVisible = false;
    bool isLoaded = false;
    bool Loading() const { return request_ != 0; }

    void OnEnable() override;
    void OnDisable() override;
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return !isLoaded; }

private:
    void OnThumbnail(std::unique_ptr<DecodedPicture> picture, const std::string& why);
    void StopLoad();

    VideoData videoData;
    bool has_video_ = false;
    HttpRequestId request_ = 0;
    ScopedConnection click_;
};

class PopupYoutubeWindow : public PopupBase {
public:
    static constexpr const char* kName = "PopupYoutubeWindow";
    static constexpr const char* kSlotTemplate = "Prefabs/UI/YoutubeSlot";
    static constexpr float kSlideFrom_y = -1136;
    static constexpr float kSlide_sec = 1.0f;
    static constexpr float kRowHeight = 340;
    static constexpr float kListPadding = 12;

    // The video service's results for the game's title.
    static std::string url_list();

    // Opens the window and starts its slide-in; nullptr without a template.
    static PopupYoutubeWindow* Create();
    static void Register();

    // The rows in video order (those still alive).
    std::vector<YoutubeSlot*> Slots() const;
    // Shows every slot that is at least partly inside the viewport.
    void CheckVisible();

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void BuildSlots();
    // Every row back to its video with its thumbnail freed.
    void ResetSlots();

    // Handles, not pointers: when the window is destroyed its rows may go before its disable hook runs.
    std::vector<NodeHandle> slots_;
    bool built_ = false;
    std::vector<ScopedConnection> connections_;
    TimerId check_ = 0;
};

// A button holder: its child "btn_youtube" opens the video window.
class TestYoutubeWindow : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    ScopedConnection click_;
};

}  // namespace wobble
