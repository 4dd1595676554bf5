#pragma once
// The first-purchase help page of an upgrade family (1 ball, 2 sec, 3 quality). It opens transparent and
// its opener reveals it a moment later.
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupHelpUpgrade : public PopupBase {
public:
    // The popup's registry and template name.
    static constexpr const char* kName = "PopupHelpUpgrade";
    // One page per upgrade family.
    static constexpr int kPages = 3;
    // The pointing hand appears this long after Init.
    static constexpr double kHandDelay_sec = 1.0;
    // Local y of the "contents" block on page 1 and on the other pages.
    static constexpr float kContentsYFirst = 0, kContentsYOther = -40;

    using PopupBase::Open;
    // Opens the popup on page n (clamped to 1..3), invisible, with confetti; nullptr (logged) when the
    // template is missing.
    static PopupHelpUpgrade* Open(int n);
    // The node name of page n.
    static std::string PageName(int n);

    // Shows page n only, fills its texts and schedules its pointing hand.
    void Init(int n);
    // Fully shown and touchable, or transparent and letting every touch through.
    void SetVisible(bool visible);

    // The page shown, 1..3 (0 before Init).
    int page = 0;
    // The pending hand display, 0 when none.
    TimerId tutoriCts = 0;

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void MakePagesUntouchable();
    void OnCloseRequested();
    void CancelHand();

    bool prepared_ = false;
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
