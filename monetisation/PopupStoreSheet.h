#pragma once
// The desktop store's purchase sheet: what is bought, its price in the store's currency, Buy and
// Cancel. The dim and the back key cancel; an automatic sheet (a scenario's auto-buy or auto-cancel)
// answers by itself after a moment, so headless runs can buy.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/SimStore.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupStoreSheet : public PopupBase {
public:
    static constexpr const char* kName = "PopupStoreSheet";

    // Registers the popup and makes the desktop store draw its sheet with it.
    static void Register(SimStore* store);
    // Opens the sheet; answer runs exactly once. Without a template the purchase is cancelled.
    static PopupStoreSheet* Show(const SimStore::Sheet& sheet, std::function<void(bool buy)> answer);

    void OnBackPressed() override;

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void Fill(const SimStore::Sheet& sheet);
    void Answer(bool buy);

    std::function<void(bool)> answer_;
    std::vector<ScopedConnection> connections_;
    std::optional<TimerId> auto_answer_;
};

}  // namespace wobble
