/*
 * Writes a shop row's data into its labels, forwards its button's click, and times the rest of a
 * purchase button. Labels() tells SetData where each text goes, and a null path or missing node is
 * skipped.
 */
#include "monetisation/ShopSlotData.h"

#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace wobble {

namespace {
void Write(Node& slot, const char* path, const std::string& text) {
    if (!path) return;
    if (auto* t = slot.FindComponent<Text>(path)) t->SetText(text);
}
}  // namespace

void ShopSlot::SetData(const ShopSlotData& d) {
    data = d;
    Node& n = *node();
    n.SetActive(true);
    const ShopSlotLabels& l = Labels();
    Write(n, l.title, d.title);
    Write(n, l.desc, d.desc);
    Write(n, l.value_up, d.value_up);
    Write(n, l.pay, d.pay);
    if (!d.icon.empty() && l.icon)
        if (auto* img = n.FindComponent<Image>(l.icon)) img->sprite = d.icon;
}

void ShopSlot::OnEnable() {
    if (auto* b = node()->FindComponent<Button>("btn"))
        click_ = b->onClick.Add([h = handle()] {
            if (auto* s = Resolve<ShopSlot>(h)) s->OnClick();
        });
}

void ShopSlot::OnDisable() {
    click_.Disconnect();
}

void ButtonRest::Start(NodeHandle owner, double sec, std::function<void(bool)> set) {
    // A timer left from an earlier tap would end the new rest too soon.
    NodeTimers::Cancel(timer_);
    set_ = std::move(set);
    set_(false);
    // The timer holds this, so the ButtonRest must outlive it or be cancelled first.
    timer_ = NodeTimers::After(owner, sec, [this] {
        timer_ = 0;
        if (set_) set_(true);
    });
}

void ButtonRest::Cancel() {
    NodeTimers::Cancel(timer_);
    timer_ = 0;
    if (set_) set_(true);
}

}  // namespace wobble
