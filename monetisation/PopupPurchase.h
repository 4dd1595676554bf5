#pragma once
// The shop: one scrolling list of sections — gems (the ad gem and the five packs), the starter pack,
// the boosts bought with gems and the one-time bonus gems.
#include <vector>

#include "platform/Event.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupPurchase : public PopupBase {
public:
    static constexpr const char* kName = "PopupPurchase";
    static constexpr const char* kListPath = "pop_purchase/mc_rect/mc_list";
    // tweenVip: how far and how long the list slides up.
    static constexpr float kVipSlide = 505, kVipSlide_sec = 1;
    // Space between the sections of the list, and between rows inside one.
    static constexpr float kSectionGap = 14, kRowGap = 10;

    // Opens the shop; nullptr (logged) when its template is missing.
    static PopupPurchase* Create();
    // The popup, the section and row components, and the game screen's purchase buttons.
    static void Register();
    // Lays the active children of parent out from its top down, gap apart, and fits its height to them.
    // The parent's pivot is at its top edge.
    static void StackDown(Node& parent, float gap);
    // Lays the whole list out again (a section grew or shrank), keeping the scroll inside its ends.
    void RebuildLayout();
    // Shows the starter-pack section only while the store sells it.
    void ApplySpecial();
    // The gem display shakes, the refusal sound plays and the not-enough-gems message sinks.
    void OnNotEnoughGem();
    // Slides the list up for the screen's own animations; the shop itself never calls it.
    void tweenVip();

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
