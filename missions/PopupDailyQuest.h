#pragma once
// The missions popup: daily quests, weekly quests and achievements in three tabs, the points gauge with
// its chests, claiming, and "Go Now" to the place where a quest can be done.
#include <array>
#include <vector>

#include "missions/DailyQuestRow.h"
#include "missions/MilestoneChestNode.h"
#include "missions/MissionTypes.h"
#include "missions/QuestDefine.h"
#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "shell/PopupBase.h"

namespace wobble {

class QuestPeriodStore;

class PopupDailyQuest : public PopupBase {
public:
    static constexpr const char* kName = "PopupDailyQuest";
    static constexpr Color TAB_SELECTED{1, 1, 1, 1};
    static constexpr Color TAB_NORMAL{0.62f, 0.62f, 0.62f, 1};
    static constexpr int ROW_COUNT = 13;
    static constexpr int TIER_COUNT = 4;
    // Rows are this far apart in the list, below a margin at its top.
    static constexpr float kRowPitch = 112, kListMargin = 10;

    enum class Tab { Daily = 0, Weekly = 1, Achv = 2 };

    // Opens the popup and refreshes it; nullptr (logged) without its template.
    static PopupDailyQuest* Create();
    // Raised each time the popup is hidden.
    static Event<> OnCloseEvent;

    // The gauge's fill width for p points: x0 is the bar's left edge, xs the chests' x positions.
    static float GaugeFillWidth(int p, float x0, const std::array<float, QuestGauge::kChests>& xs);

    // Redraws everything for currentTab (and rolls the day or week over if it changed).
    void Refresh();
    void SelectTab(Tab tab);
    // A row's button: claim, or go to the place where it is done.
    void OnRowAction(int index, bool claim);
    void OnChestClicked(int k);

    // The row showing list index (or metric position) i; -1 when hidden.
    std::array<int, ROW_COUNT> questRowOf{};
    std::array<int, ROW_COUNT> achvRowOf{};
    Tab currentTab = Tab::Daily;
    int baselineDayKey = -1;
    int baselineWeekKey = -1;

    DailyQuestRow* Row(int i) const;
    MilestoneChestNode* Chest(int i);

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    Node* Find(const char* path) const;
    void Build();
    // Sorts count entries by their row state into the rows, noting in rowOf which row shows each.
    template <typename StateOf, typename Fill>
    void FillRows(std::array<int, ROW_COUNT>& rowOf, int count, StateOf state_of, Fill fill);
    DailyQuestRow::Action RowAction() const;
    void RefreshQuestRows(bool weekly);
    void RefreshAchievementRows();
    void RefreshGauge(QuestPeriodStore& store);
    void UpdateRefreshText(double now_ms);
    void LayoutContent(int rows);
    void ClaimQuest(int index);
    void ClaimAchievement(int index);
    void Navigate(QuestDest dest);
    void Tick();

    bool built_ = false;
    std::vector<NodeHandle> rows_;
    std::array<MilestoneChestNode, QuestGauge::kChests> chests_;
    std::vector<ScopedConnection> connections_;
    TimerId ticker_ = 0;
};

// Registers the popup with the popup manager.
void RegisterMissionsPopup();

}  // namespace wobble
