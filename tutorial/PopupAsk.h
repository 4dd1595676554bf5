#pragma once
// The shared yes/no dialog: a message, "yes" and "no", and a callback for each. Its buttons wait half a
// second after it shows, so a tap meant for the screen below cannot answer it. Closing it with the
// back key answers nothing.
//   PopupAsk* ask = PopupAsk::Create();
//   ask->SetMessage(text);
//   ask->OnClickYes = [] { ... };
#include <functional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupAsk : public PopupBase {
public:
    static constexpr const char* kName = "PopupAsk";
    static constexpr double kUnlockDelay_sec = 0.5;

    // Opens the dialog as a new showing (no callbacks, back allowed, buttons locked); nullptr (logged)
    // without its template.
    static PopupAsk* Create();
    static void Register();
    // The dialog while it shows, else nullptr.
    static PopupAsk* Showing();

    void SetMessage(const std::string& text);
    // The picture above the message (an asset path); empty hides it.
    void SetIcon(const std::string& sprite);
    // A row of five stars above the message (the rating question).
    void ShowStars(bool on);
    // For this showing only, the back key does not close the dialog.
    void RequireAnswer();
    // Whether the buttons take taps yet.
    bool ButtonsUnlocked() const;

    void OnYes();
    void OnNo();

    std::function<void()> OnClickYes;
    std::function<void()> OnClickNo;
    // Analytics tag of the question ("PopAsk-<need>-yes" / "-no" when hidden); 0 = none.
    double need = 0;
    // The yes button answered this showing.
    bool result = false;

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void BeginShowing();
    void SetButtonsPressable(bool on);
    // Copies the callback, clears both, then runs the copy: a dialog opened again from inside the
    // callback keeps the callbacks its new caller set.
    void Answer(bool yes);

    std::vector<ScopedConnection> connections_;
    // Each showing has its own number; an older showing's unlock timer finds it changed.
    unsigned showing_ = 0;
    TimerId unlock_ = 0;
};

// "PopAsk-<need>" in plain decimal without a fraction (PopAsk-1000), plus suffix.
std::string PopAskEventName(double need, const std::string& suffix = "");

}  // namespace wobble
