#pragma once
// The attendance calendar popup: seven day slots that pay gems once per UTC day, the milestone track
// with its five chests, and the countdown to the next day. It opens from the attendance button, from
// the missions popup, by itself on the game screen while today is unclaimed, and after a tapped
// next-day reminder.
#include <array>
#include <cstdint>
#include <vector>

#include "missions/AttendanceDefine.h"
#include "missions/DaySlotView.h"
#include "missions/MilestoneChestNode.h"
#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "shell/PopupBase.h"

namespace wobble {

class PopupRetention : public PopupBase {
public:
    static constexpr const char* kName = "PopupRetention";
    static constexpr float MILESTONE_SPACING = 84.0f;

    // The open popup, or nullptr.
    static PopupRetention* pop;
    // A tapped reminder asked for the calendar and it has not opened yet.
    static bool readyFromNotification;
    // Raised each time the popup is hidden.
    static Event<> OnCloseEvent;

    // Opens (or brings back) the calendar; logs "game-PopRetention" when it was not open. nullptr
    // (logged) without its template.
    static PopupRetention* Create();
    // Today's reward is still to be claimed.
    static bool CanClaimToday();
    // Once the game clock is synchronised: opens the calendar past the tutorial while today is unclaimed.
    static void CheckResumed();
    // Once the game clock is synchronised: opens the calendar past the tutorial, else drops the request.
    static void CheckFromNotification();
    // Registers the popup and points the game screen and the reminders at it.
    static void Register();

    void Render();
    void OnClickSlot(int slot);
    void OnClickMilestone(int chest);
    DaySlotView* Slot(int i) { return i >= 0 && i < AttendanceDefine::kDays ? &slots_[i] : nullptr; }
    MilestoneChestNode* Chest(int k) {
        return k >= 0 && k < AttendanceDefine::kChests ? &chests_[k] : nullptr;
    }

    int cachedDayKey = -1;
    std::int64_t lastTickSec = -1;

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    Node* Find(const char* path) const;
    void Build();
    void Tick();
    void UpdateCountdown(double now_ms);
    void ShowGems(int gems, Node* from);

    bool built_ = false;
    std::array<DaySlotView, AttendanceDefine::kDays> slots_;
    std::array<MilestoneChestNode, AttendanceDefine::kChests> chests_;
    std::vector<ScopedConnection> connections_;
    TimerId ticker_ = 0;
};

}  // namespace wobble
