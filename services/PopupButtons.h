#pragma once
// Binding a popup's buttons while it is visible: each click finds the popup again through its handle,
// so a click that comes after the popup went does nothing.
#include <functional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"

namespace wobble {

// Subscribes fn to the button at path under popup's node into out; a missing button is logged.
template <typename P>
void BindPopupButton(P& popup, const std::string& path, std::function<void(P&)> fn,
                     std::vector<ScopedConnection>& out) {
    Node* n = popup.node()->Find(path);
    auto* button = n ? n->GetComponent<Button>() : nullptr;
    if (!button) {
        Log::Warn("popup", "no button at " + popup.node()->Name() + "/" + path);
        return;
    }
    out.emplace_back(button->onClick.Add([h = popup.handle(), fn = std::move(fn)] {
        if (auto* p = Resolve<P>(h)) fn(*p);
    }));
}

}  // namespace wobble
