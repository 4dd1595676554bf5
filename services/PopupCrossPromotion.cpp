/*
 * Shows a promoted app's picture in a popup that stays hidden until the picture has been decoded.
 * Open hands the data to SetData, which logs the showing and starts the download; the download's
 * callback reaches OnPicture, which either closes the popup or passes the picture on to
 * ShowPicture to be sized, revealed and animated. request_ holds the id of the running download
 * and is 0 when there is none. Hiding is done on the "root" child alone, through ShowRoot.
 */
#include "services/PopupCrossPromotion.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "services/FirebaseAnalyticsManager.h"
#include "shell/PopupManager.h"

namespace wobble {

PopupCrossPromotion* PopupCrossPromotion::Open(const CrossPromotionData& data) {
    auto* popup = PopupManager::GetInstance().Open<PopupCrossPromotion>(kName);
    if (popup) popup->SetData(data);
    return popup;
}

void PopupCrossPromotion::Register() {
    PopupManager::RegisterPopup<PopupCrossPromotion>(kName);
}

void PopupCrossPromotion::OnEnableChild() {
    connections_.clear();
    // The click handlers keep a handle, not this, and resolve it on each click, so a click that
    // arrives after the popup is gone does nothing.
    const NodeHandle h = handle();
    auto bind = [&](const char* path, void (PopupCrossPromotion::*fn)()) {
        Node* n = node()->Find(path);
        if (auto* b = n ? n->GetComponent<Button>() : nullptr)
            connections_.emplace_back(b->onClick.Add([h, fn] {
                if (auto* p = Resolve<PopupCrossPromotion>(h)) (p->*fn)();
            }));
    };
    bind("root/btn_ok", &PopupCrossPromotion::OnClickOk);
    bind("root/btn_close", &PopupCrossPromotion::Close);
    ShowRoot(false);
}

void PopupCrossPromotion::OnDisableChild() {
    connections_.clear();
    if (request_) Services::Http().Cancel(request_);
    request_ = 0;
    // The picture and its texture go with the showing.
    if (Node* img = node()->Find("root/image_content"))
        if (auto* image = img->GetComponent<NetworkImage>()) image->Clear();
}

void PopupCrossPromotion::SetData(const CrossPromotionData& data) {
    data_ = data;
    FirebaseAnalyticsManager::Log("CrossPromotion-" + data_.str);
    // New data can reach a popup that already shows a picture, so the old one is hidden and its
    // download cancelled before the next starts.
    ShowRoot(false);
    if (request_) Services::Http().Cancel(request_);
    request_ = 0;
    request_ =
        DownloadPicture(PromotionPictureUrl(data_.pic), kPictureCap, kMaxPictureBytes,
                        [h = handle()](std::unique_ptr<DecodedPicture> picture, const std::string& why) {
                            if (auto* p = Resolve<PopupCrossPromotion>(h))
                                p->OnPicture(std::move(picture), why);
                        });
}

void PopupCrossPromotion::OnPicture(std::unique_ptr<DecodedPicture> picture, const std::string& why) {
    // The request has finished, so its id is dropped first; otherwise Close or ShowPicture below
    // would go on to cancel it.
    request_ = 0;
    Node* img = node()->Find("root/image_content");
    auto* image = img ? img->GetComponent<NetworkImage>() : nullptr;
    if (!picture || !image) {
        // An invisible popup would hold the back key and the screen's touches: it goes instead.
        Log::Warn("promotion", "no picture for " + data_.str + " (" + why + "); the popup closes");
        Close();
        return;
    }
    ShowPicture(std::move(picture));
}

void PopupCrossPromotion::ShowPicture(std::unique_ptr<DecodedPicture> picture) {
    if (request_) Services::Http().Cancel(request_);
    request_ = 0;
    Node* img = node()->Find("root/image_content");
    auto* image = img ? img->GetComponent<NetworkImage>() : nullptr;
    if (!picture || !image) return;
    const float w = static_cast<float>(picture->Width()), ht = static_cast<float>(picture->Height());
    // The smallest ratio wins and 1 caps it, so a picture is never enlarged. 1024x512 gives min(1,
    // 0.508, 0.703) and becomes 520x260; 400x300 keeps its size.
    const float shrink = std::min({1.0f, kBoxWidth / w, kBoxHeight / ht});
    img->size = {w * shrink, ht * shrink};
    image->SetPicture(std::move(picture));
    ShowRoot(true);
    if (Node* root = node()->Find("root")) {
        root->scale = {kOpenStartScale, kOpenStartScale};
        Tweens::ScaleTo(root, 1.0f, kOpenDuration_sec, Ease::OutBack);
    }
}

void PopupCrossPromotion::OnClickOk() {
    FirebaseAnalyticsManager::Log("CrossPromotion-" + data_.str + "-click");
    if (IsPromotionLink(data_.link))
        Services::Browse().OpenUrl(data_.link);
    else
        Log::Warn("promotion", "the link of " + data_.str + " is neither https nor a store link; not opened");
    Close();
}

bool PopupCrossPromotion::Showing() const {
    Node* root = node()->Find("root");
    // The root's own flag is not reset when the popup is disabled, so the popup's node must be
    // active as well.
    return root && root->ActiveSelf() && node()->ActiveInHierarchy();
}

void PopupCrossPromotion::ShowRoot(bool show) {
    if (Node* root = node()->Find("root")) root->SetActive(show);
}

}  // namespace wobble
