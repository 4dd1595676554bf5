#pragma once
// The cross-promotion popup: the promoted app's picture, OK (its store page) and close. It stays hidden
// until the picture is in; a picture that cannot be had closes it, so nothing invisible is left on the
// back stack.
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/HttpClient.h"
#include "platform/ui/NetworkImage.h"
#include "services/CrossPromotion.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupCrossPromotion : public PopupBase {
public:
    static constexpr const char* kName = "PopupCrossPromotion";
    // The largest picture decoded, and the box it is shown in (at its pixel size, or shrunk to fit).
    static constexpr PictureCap kPictureCap{1024, 1024};
    static constexpr float kBoxWidth = 520, kBoxHeight = 360;
    static constexpr std::size_t kMaxPictureBytes = 4u << 20;

    // Opens the popup through the popup framework and sets its data; nullptr without a template.
    static PopupCrossPromotion* Open(const CrossPromotionData& data);
    static void Register();

    // Logs the showing and starts the picture download; the popup stays hidden until it is in.
    void SetData(const CrossPromotionData& data);
    const CrossPromotionData& Data() const { return data_; }
    // OK: opens the app's link (only an https or store link) and closes.
    void OnClickOk();
    // Shows a decoded picture at its pixel size (shrunk to fit the box) and the popup around it; a
    // download still running is dropped.
    void ShowPicture(std::unique_ptr<DecodedPicture> picture);
    // Whether the picture is on show ("root" visible).
    bool Showing() const;

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void OnPicture(std::unique_ptr<DecodedPicture> picture, const std::string& why);
    void ShowRoot(bool show);

    CrossPromotionData data_;
    HttpRequestId request_ = 0;
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
