#pragma once
// The premium lesson, opened the first time a new player presses cycling before the chick was ever
// premium. Page one explains that full hunger and cleanliness bars make every can pay five times as
// much; "done" turns to page two, where the bars fill, then the lesson closes and the ride starts by
// itself as a premium one.
#include <vector>

#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupTutorialPremium : public PopupBase {
public:
    static constexpr const char* kName = "PopupTutorialPremium";
    // Page two: the bars fill, then the popup closes; a second later the ride starts.
    static constexpr double kFill_sec = 1.0, kRide_sec = 1.0;

    static void Register();
    // Opens the lesson on page one; nullptr (logged) without its template.
    static PopupTutorialPremium* Create();
    static void CloseIfOpen();
    // The open lesson, or nullptr.
    static PopupTutorialPremium* pop;

    // "Done" on page one (only while the game screen is idle).
    void OnDone();
    bool OnPageTwo() const { return page_two_; }

    // Freed with the popup layer: no stale pointer is left behind.
    void OnDestroy() override;

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void StartFill();

    std::vector<ScopedConnection> connections_;
    bool page_two_ = false;
    // Each fill sequence has its own number; a later one (or none) makes an older one's steps do nothing.
    static int playGen;
};

}  // namespace wobble
