/*
 * Polls the banner height each frame and, when it changes, moves the recorded nodes to their first
 * position plus that height.
 */
#include "monetisation/AdBannerInset.h"

#include "platform/Services.h"
#include "platform/scene/Template.h"

namespace wobble {

void AdBannerInset::Update(float) {
    const float height = Services::Ads().BannerHeight();
    if (height == applied_) return;
    // Positions are recorded once, before the first lift. Heights therefore don't add up: 100
    // followed by 50 leaves a node at base + 50.
    if (moved_.empty()) {
        Node& self = *node();
        if (!self.stretch) {
            moved_.emplace_back(self.Handle(), self.position);
        } else {
            for (std::size_t i = 0; i < self.ChildCount(); ++i)
                moved_.emplace_back(self.Child(i)->Handle(), self.Child(i)->position);
        }
    }
    applied_ = height;
    for (const auto& [handle, base] : moved_)
        if (Node* n = handle.Get()) n->position = {base.x, base.y + height};
}

void AdBannerInset::Register() {
    Templates::RegisterComponent("AdBannerInset",
                                 [](Node& n, TemplateFields&) { n.AddComponent<AdBannerInset>(); });
}

}  // namespace wobble
