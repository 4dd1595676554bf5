/*
 * Builds one row per video on the first enabling and reuses the rows at later ones. Each enabling
 * returns the rows to an empty state with ResetSlots, then a zero-delay timer calls CheckVisible,
 * which scrolling also calls; a row that overlaps the viewport starts its own download, and
 * OnThumbnail swaps the loading indicator for the picture. Disabling resets the rows again, which
 * cancels running loads. Callbacks reach the window and its rows through node handles, because
 * either may be gone when a timer, click or download reports back.
 */
#include "services/PopupYoutubeWindow.h"

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "shell/PopupManager.h"

namespace wobble {

namespace {

// The node's rectangle in world space as its lower and upper edge (y up).
void WorldEdges(const Node& n, float* bottom, float* top) {
    const Vec2 lo = n.LocalToWorld(n.RectMin());
    const Vec2 hi = n.LocalToWorld({n.RectMin().x + n.size.x, n.RectMin().y + n.size.y});
    *bottom = std::min(lo.y, hi.y);
    *top = std::max(lo.y, hi.y);
}

}  // namespace

// ---- YoutubeSlot

void YoutubeSlot::OnEnable() {
    Node* btn = node()->Find("btn");
    if (auto* b = btn ? btn->GetComponent<Button>() : nullptr)
        click_ = b->onClick.Add([h = handle()] {
            if (auto* s = Resolve<YoutubeSlot>(h)) s->OnClick();
        });
}

void YoutubeSlot::OnDisable() {
    click_ = ScopedConnection();
    StopLoad();
}

void YoutubeSlot::Init(const VideoData& data) {
    videoData = data;
    has_video_ = true;
    // Both flags have to go back to false, or Show would return early and the row would keep its
    // indicator without ever loading.
    isVisible = false;
    isLoaded = false;
    StopLoad();
    if (Node* thumb = node()->Find("btn/img_thumbnail")) {
        if (auto* image = thumb->GetComponent<NetworkImage>()) image->Clear();
        thumb->SetActive(false);
    }
    if (Node* loading = node()->Find("btn/loading_mc")) loading->SetActive(true);
}

void YoutubeSlot::Show() {
    // CheckVisible calls this on every scroll change, so the flag keeps a row in view from
    // starting a second download. A failed load is not tried again while the flag stays set; Init
    // clears it.
    if (isVisible) return;
    isVisible = true;
    if (isLoaded || !has_video_) return;
    request_ =
        DownloadPicture(videoData.GetThumbnail(), kThumbnailCap, kMaxThumbnailBytes,
                        [h = handle()](std::unique_ptr<DecodedPicture> picture, const std::string& why) {
                            if (auto* s = Resolve<YoutubeSlot>(h)) s->OnThumbnail(std::move(picture), why);
                        });
}

void YoutubeSlot::OnThumbnail(std::unique_ptr<DecodedPicture> picture, const std::string& why) {
    // The request has ended, so its id is dropped first: otherwise Loading would stay true and
    // StopLoad would later cancel a finished request.
    request_ = 0;
    Node* thumb = node()->Find("btn/img_thumbnail");
    auto* image = thumb ? thumb->GetComponent<NetworkImage>() : nullptr;
    if (!picture || !image) {
        // The loading indicator stays until the window opens again.
        Log::Info("video", "no thumbnail for " + videoData.id + ": " + why);
        return;
    }
    if (Node* bg = node()->Find("btn/img_bg")) {
        thumb->size = bg->size;
        thumb->position = bg->position;
    }
    image->SetPicture(std::move(picture));
    thumb->SetActive(true);
    if (Node* loading = node()->Find("btn/loading_mc")) loading->SetActive(false);
    isLoaded = true;
}

void YoutubeSlot::OnClick() {
    if (has_video_) Services::Browse().OpenUrl(videoData.GetLink());
}

void YoutubeSlot::Update(float dt_sec) {
    // Scaling by the frame time keeps the speed independent of the frame rate: 300 degrees per
    // second over a 0.02 s frame turns it by 6 degrees. WantsUpdate stops asking for updates once
    // the thumbnail is in.
    if (Node* loading = node()->Find("btn/loading_mc"); loading && loading->ActiveSelf())
        loading->rotation -= kSpin_deg_per_sec * dt_sec;
}

void YoutubeSlot::StopLoad() {
    if (request_) Services::Http().Cancel(request_);
    request_ = 0;
}

// ---- PopupYoutubeWindow

std::string PopupYoutubeWindow::url_list() {
    return YoutubeManager::VideoHost() + "/results?search_query=wobble+roo";
}

PopupYoutubeWindow* PopupYoutubeWindow::Create() {
    auto* popup = PopupManager::GetInstance().Open<PopupYoutubeWindow>(kName);
    if (!popup) return nullptr;
    if (Node* root = popup->node()->Find("root")) {
        root->position = {0, kSlideFrom_y};
        Tweens::MoveTo(root, {0, 0}, kSlide_sec, Ease::OutQuart);
    }
    return popup;
}

void PopupYoutubeWindow::Register() {
    PopupManager::RegisterPopup<PopupYoutubeWindow>(kName);
    // The rows get their YoutubeSlot component through this registration, so Register has to run
    // before the window is first built.
    Templates::RegisterComponent("YoutubeSlot",
                                 [](Node& n, TemplateFields&) { n.AddComponent<YoutubeSlot>(); });
    Templates::RegisterComponent("TestYoutubeWindow",
                                 [](Node& n, TemplateFields&) { n.AddComponent<TestYoutubeWindow>(); });
}

void PopupYoutubeWindow::BuildSlots() {
    // Set before anything can fail, so a missing content node or slot template is not tried again
    // at each showing.
    built_ = true;
    Node* content = node()->Find("root/scrollview/viewport/content");
    if (!content) {
        Log::Warn("video", "the video window has no root/scrollview/viewport/content");
        return;
    }
    if (Node* inline_template = content->Find("YoutubeSlot")) inline_template->SetActive(false);
    const auto& videos = YoutubeManager::GetInstance().GetData();
    // The height must be set before the loop, which measures each row from the content's top edge.
    // Three videos give 12 * 2 + 340 * 3 = 1044, and with a content pivot of y 1 the row tops lie
    // at -12, -352 and -692.
    content->size.y = kListPadding * 2 + kRowHeight * static_cast<float>(videos.size());
    for (std::size_t i = 0; i < videos.size(); ++i) {
        std::unique_ptr<Node> slot = Templates::Instantiate(kSlotTemplate);
        if (!slot) return;
        // Children stand around their parent's pivot, so the slot keeps its own and is placed by its centre.
        const float top = content->size.y * (1 - content->pivot.y) - kListPadding - kRowHeight * i;
        slot->position = {0, top - slot->size.y * slot->pivot.y};
        Node* added = content->AddChild(std::move(slot));
        added->SetActive(true);
        if (added->GetComponent<YoutubeSlot>()) slots_.push_back(added->Handle());
    }
}

void PopupYoutubeWindow::OnEnableChild() {
    if (!built_) BuildSlots();
    connections_.clear();
    const NodeHandle h = handle();
    auto self = [h] { return Resolve<PopupYoutubeWindow>(h); };
    auto bind = [&](const char* path, std::function<void()> fn) {
        Node* n = node()->Find(path);
        if (auto* b = n ? n->GetComponent<Button>() : nullptr)
            connections_.emplace_back(b->onClick.Add(std::move(fn)));
    };
    for (const char* path : {"root/btn_close", "btn_close2"})
        bind(path, [self] {
            if (auto* p = self()) p->Close();
        });
    bind("root/btn_link", [] { Services::Browse().OpenUrl(url_list()); });
    if (Node* sv = node()->Find("root/scrollview"))
        if (auto* scroll = sv->GetComponent<ScrollView>()) {
            // Moved before the listener is added, so this jump cannot reach CheckVisible through
            // it before ResetSlots has prepared the rows.
            scroll->SetNormalizedPosition({0, 1});
            connections_.emplace_back(scroll->onValueChanged.Add([self](Vec2) {
                if (auto* p = self()) p->CheckVisible();
            }));
        }
    ResetSlots();
    // After this frame's layout, so the slots stand where they are drawn.
    NodeTimers::Cancel(check_);
    check_ = NodeTimers::After(h, 0, [self] {
        if (auto* p = self()) p->CheckVisible();
    });
}

void PopupYoutubeWindow::OnDisableChild() {
    connections_.clear();
    NodeTimers::Cancel(check_);
    check_ = 0;
    if (Node* root = node()->Find("root")) {
        // Closing during the slide-in would otherwise leave root part of the way, with its tween
        // still moving it.
        Tweens::KillAll(root->Handle());
        root->position = {0, 0};
    }
    // Every thumbnail and its texture goes now, not at the next showing.
    ResetSlots();
}

std::vector<YoutubeSlot*> PopupYoutubeWindow::Slots() const {
    std::vector<YoutubeSlot*> out;
    out.reserve(slots_.size());
    for (const NodeHandle& h : slots_)
        if (auto* s = Resolve<YoutubeSlot>(h)) out.push_back(s);
    return out;
}

void PopupYoutubeWindow::ResetSlots() {
    const auto& videos = YoutubeManager::GetInstance().GetData();
    for (std::size_t i = 0; i < slots_.size() && i < videos.size(); ++i)
        if (auto* s = Resolve<YoutubeSlot>(slots_[i])) s->Init(videos[i]);
}

void PopupYoutubeWindow::CheckVisible() {
    Node* viewport = node()->Find("root/scrollview/viewport");
    if (!viewport) return;
    float view_bottom = 0, view_top = 0;
    WorldEdges(*viewport, &view_bottom, &view_top);
    for (YoutubeSlot* slot : Slots()) {
        float bottom = 0, top = 0;
        WorldEdges(*slot->node(), &bottom, &top);
        // Only rows wholly above or below the viewport are skipped, and touching its edge counts
        // as visible. With the viewport at 0 to 900, a row from 900 to 1240 loads and one from 901
        // to 1241 waits.
        if (bottom > view_top || top < view_bottom) continue;
        slot->Show();
    }
}

// ---- TestYoutubeWindow

void TestYoutubeWindow::OnEnable() {
    Node* btn = node()->Find("btn_youtube");
    // The handler captures nothing, so it needs no handle to this component.
    if (auto* b = btn ? btn->GetComponent<Button>() : nullptr)
        click_ = b->onClick.Add([] { PopupYoutubeWindow::Create(); });
}

void TestYoutubeWindow::OnDisable() {
    click_ = ScopedConnection();
}

}  // namespace wobble
