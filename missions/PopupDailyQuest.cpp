/*
 * Draws the missions popup and carries out its claims. Enabling it builds the rows and chests
 * once, connects the buttons and starts a one-second timer; clicks then arrive at SelectTab,
 * OnRowAction, OnChestClicked or Close. A claim changes the stores first, plays its effects only
 * on success, and ends in Refresh, which reads the stores again and sorts the rows anew. Because
 * of that sorting, a list index and a row number are different things: questRowOf and achvRowOf
 * translate from the first to the second, and a claim has to look up its row before it refreshes.
 */
#include "missions/PopupDailyQuest.h"

#include <algorithm>
#include <numeric>

#include "economy/GoldManager.h"
#include "economy/GoldTimer.h"
#include "economy/StringUtil.h"
#include "economy/TimeSync.h"
#include "fever/PopupFever.h"
#include "missions/AchievementDefine.h"
#include "missions/DailyQuestRow.h"
#include "missions/MissionTracker.h"
#include "missions/QuestCore.h"
#include "missions/QuestStore.h"
#include "missions/RedDotPulse.h"
#include "platform/Log.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "progression/FxPool.h"
#include "progression/RewardFx.h"
#include "scene/SceneGame.h"
#include "services/HapticManager.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"

namespace wobble {

Event<> PopupDailyQuest::OnCloseEvent;

namespace {
constexpr const char* kRoot = "pop_dailyQuest/";
constexpr const char* kRowTemplate = "Prefabs/UI/DailyQuestRow";
constexpr const char* kTabPaths[3] = {"panel/tabRow/btn_tab_daily", "panel/tabRow/btn_tab_weekly",
                                      "panel/tabRow/btn_tab_achv"};
constexpr const char* kTabKeys[3] = {"mission_tab_daily", "mission_tab_weekly", "mission_tab_achv"};

// Stays above g_points, which takes it in its constructor: globals in one file are initialised in
// the order they are declared.
FxTemplate g_point_template;
FxPool g_points(g_point_template, "Prefabs/UI/fx_fly_point");

void Show(Node* n, bool visible) {
    if (n) n->SetActive(visible);
}
void SetText(Node* n, const std::string& s) {
    if (!n) return;
    if (auto* t = n->GetComponent<Text>()) t->text = s;
}

// List positions ordered claimable, in progress, claimed; list order among equals.
template <typename StateOf>
std::vector<int> SortedByState(int count, StateOf state_of) {
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // The sort must be stable so that equal states keep their list order: entries that are in
    // progress, claimable, claimed, claimable come out as 1, 3, 0, 2. state_of is called many
    // times here, so its answer must not change during the sort.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return DailyQuestCore::SortRank(state_of(a)) < DailyQuestCore::SortRank(state_of(b));
    });
    return order;
}

// Gold thresholds go through ParseMoney first, while the other metrics pass the plain number. The
// general title is the fallback for a metric without a name, which NameOf reports as an empty
// string.
std::string AchievementTitle(AchievementMetric metric, std::int64_t threshold) {
    if (metric == AchievementMetric::GoldEarned)
        return LocalizingManager::GetStr("ach_title_GoldEarned", StringUtil::ParseMoney(threshold));
    const std::string name = NameOf(metric);
    if (name.empty()) return LocalizingManager::GetStr("ach_title_Other");
    return LocalizingManager::GetStr("ach_title_" + name, threshold);
}

// A "+amount" label at double size where a reward came from.
void RewardLabel(FXGold* label, double amount) {
    if (!label) return;
    label->SetValue(amount);
    label->node()->scale = {2, 2};
}
}  // namespace

PopupDailyQuest* PopupDailyQuest::Create() {
    auto* popup = PopupManager::GetInstance().Open<PopupDailyQuest>(kName);
    if (!popup) {
        Log::Warn("missions", "no missions popup to show");
        return nullptr;
    }
    // OnEnableChild refreshes too, but this call redraws whatever popup Open handed back, whether
    // or not it was enabled just now.
    popup->Refresh();
    return popup;
}

Node* PopupDailyQuest::Find(const char* path) const {
    return node()->Find(std::string(kRoot) + path);
}

// Accepts any number and answers nullptr outside the built rows, so the -1 that marks a hidden
// entry can be passed straight in. It also gives nullptr when the row's node no longer exists.
DailyQuestRow* PopupDailyQuest::Row(int i) const {
    if (i < 0 || i >= static_cast<int>(rows_.size())) return nullptr;
    Node* n = rows_[i].Get();
    return n ? n->GetComponent<DailyQuestRow>() : nullptr;
}

MilestoneChestNode* PopupDailyQuest::Chest(int i) {
    return i >= 0 && i < QuestGauge::kChests ? &chests_[i] : nullptr;
}

// Runs once per popup, and the three tabs share the rows it makes. built_ is set first, so a
// missing list or template is not tried again; rows_ then just stays shorter, and FillRows skips
// the rows that Row cannot find.
void PopupDailyQuest::Build() {
    built_ = true;
    if (Node* list = Find("panel/content/viewport/list")) {
        // ROW_COUNT has to cover the longest tab: the achievement enum has 13 values, the weekly
        // one 12 and the daily one 11.
        for (int i = 0; i < ROW_COUNT; ++i) {
            auto row = Templates::Instantiate(kRowTemplate);
            if (!row) {
                Log::Warn("missions", std::string("no row template ") + kRowTemplate);
                break;
            }
            row->SetName("row_" + std::to_string(i));
            Node* n = list->AddChild(std::move(row));
            n->AddComponent<DailyQuestRow>();
            rows_.push_back(n->Handle());
        }
    }
    // Node names count from 1 and indices from 0, so chest 0 is bound to node1.
    for (int i = 0; i < QuestGauge::kChests; ++i)
        chests_[i] = MilestoneChestNode(Find(("panel/milestone/node" + std::to_string(i + 1)).c_str()));
    for (const char* path : kTabPaths) RedDotPulse::Ensure(Find((std::string(path) + "/dot").c_str()));
}

void PopupDailyQuest::OnEnableChild() {
    if (!built_) Build();
    // The room's own currency and side buttons make way for the popup's displays.
    if (SceneGame* game = SceneGame::GetInstance()) game->SetShopHud(true);
    // Old connections go before new ones are made, so enabling the popup again does not add a
    // second handler for the same click.
    connections_.clear();
    // The callbacks keep a handle instead of this: once the popup is gone, Resolve gives null and
    // a late click or timer does nothing.
    const NodeHandle h = handle();
    auto on_click = [&](Node* n, std::function<void(PopupDailyQuest&)> fn) {
        auto* b = n ? n->GetComponent<Button>() : nullptr;
        if (!b) return;
        connections_.emplace_back(b->onClick.Add([h, fn = std::move(fn)] {
            if (auto* self = Resolve<PopupDailyQuest>(h)) fn(*self);
        }));
    };
    on_click(Find("panel/btn_close"), [](PopupDailyQuest& p) { p.Close(); });
    on_click(node()->Find("btn_dimmed"), [](PopupDailyQuest& p) { p.Close(); });
    for (int t = 0; t < 3; ++t)
        on_click(Find(kTabPaths[t]), [t](PopupDailyQuest& p) { p.SelectTab(static_cast<Tab>(t)); });
    for (int k = 0; k < QuestGauge::kChests; ++k)
        on_click(chests_[k].GetNode(), [k](PopupDailyQuest& p) { p.OnChestClicked(k); });
    Refresh();
    NodeTimers::Cancel(ticker_);
    // Unscaled time keeps the countdown running at normal speed when the game's time scale is
    // changed. The cancel before it makes sure one timer runs at most.
    ticker_ = NodeTimers::Every(
        h, 1.0,
        [h] {
            if (auto* self = Resolve<PopupDailyQuest>(h)) self->Tick();
        },
        TimeKind::Unscaled);
}

// Undoes OnEnableChild: clicks and timer stop, then the room's own displays return. The event
// comes last, so its listeners run after the popup has given those back.
void PopupDailyQuest::OnDisableChild() {
    connections_.clear();
    NodeTimers::Cancel(ticker_);
    ticker_ = 0;
    if (SceneGame* game = SceneGame::GetInstance()) game->SetShopHud(false);
    OnCloseEvent.Invoke();
}

// Choosing the open tab again redraws it but keeps the scroll position. A real change scrolls to
// the top, and only after Refresh, since the list has the new tab's height only then.
void PopupDailyQuest::SelectTab(Tab tab) {
    const bool changed = tab != currentTab;
    currentTab = tab;
    Refresh();
    if (!changed) return;
    if (Node* vp = Find("panel/content/viewport"))
        if (auto* sv = vp->GetComponent<ScrollView>()) sv->SetNormalizedPosition({0, 1});
}

// Every change on screen passes through here, so callers change currentTab or the stores first and
// then call this. The order inside matters too: the content panel gets its size before the rows
// are filled, because LayoutContent derives the viewport and the scroll limits from it.
void PopupDailyQuest::Refresh() {
    const double now = MissionSource::NowMs();
    const int tab = static_cast<int>(currentTab);
    // All three tabs are asked, not just the open one, so a dot can point to a reward on a tab the
    // player is not looking at.
    const bool dots[3] = {MissionTracker::HasDailyClaimable(), MissionTracker::HasWeeklyClaimable(),
                          MissionTracker::HasAchievementClaimable()};
    for (int t = 0; t < 3; ++t) {
        Node* b = Find(kTabPaths[t]);
        if (!b) continue;
        SetText(b->Find("tf_label"), LocalizingManager::GetStr(kTabKeys[t]));
        if (auto* img = b->GetComponent<Image>()) img->color = t == tab ? TAB_SELECTED : TAB_NORMAL;
        Show(b->Find("dot"), dots[t]);
    }
    SetText(Find("panel/tf_title"), LocalizingManager::GetStr(kTabKeys[tab]));
    const bool achv = currentTab == Tab::Achv;
    Show(Find("panel/milestone"), !achv);
    Show(Find("panel/tf_refresh"), !achv);
    Show(Find("panel/achv_summary"), achv);
    if (Node* content = Find("panel/content")) {
        content->pivot = {0.5f, 0.5f};
        // Achievements have no gauge above them, so their panel is 100 taller. With a centred
        // pivot, 580 at y 0 spans -290 to 290 and 480 at y -50 spans -290 to 190: the bottom edge
        // stays put and only the top moves.
        content->size = achv ? Vec2{540, 580} : Vec2{540, 480};
        content->position = achv ? Vec2{0, 0} : Vec2{0, -50};
    }
    if (achv) {
        RefreshAchievementRows();
    } else {
        const bool weekly = currentTab == Tab::Weekly;
        RefreshQuestRows(weekly);
        QuestPeriodStore store = weekly ? WeeklyQuestStore::Now() : DailyQuestStore::Now();
        RefreshGauge(store);
    }
    UpdateRefreshText(now);
    // Remembers which day and week this drawing belongs to; Tick compares against both to notice a
    // rollover.
    baselineDayKey = UtcKey::DayKey(now);
    baselineWeekKey = UtcKey::WeekKey(now);
}

// Sizes the list for the given number of rows and hides the rest. For 13 rows the height is 2 * 10
// + 13 * 112 = 1476. The list's pivot is at its top, so row centres run downwards: row 0 at -66,
// row 1 at -178.
void PopupDailyQuest::LayoutContent(int rows) {
    Node* content = Find("panel/content");
    Node* viewport = Find("panel/content/viewport");
    Node* list = Find("panel/content/viewport/list");
    if (!content || !viewport || !list) return;
    viewport->size = content->size;
    list->pivot = {0.5f, 1};
    list->size = {content->size.x, kListMargin * 2 + rows * kRowPitch};
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        Node* r = rows_[i].Get();
        if (!r) continue;
        r->SetActive(i < rows);
        r->position = {0, -(kListMargin + kRowPitch / 2 + i * kRowPitch)};
    }
    // Keeps the list inside its bounds after the row count changed.
    const float top = content->size.y / 2;
    // With a panel height of 480, top is 240; 11 rows make a list of 1252, so y may run from 240
    // to 1012. Two rows make only 244, and 244 - 240 = 4 lies below top: the max lifts it to 240,
    // because std::clamp needs its lower limit not to exceed the upper one.
    const float lowest = std::max(top, list->size.y - top);
    list->position = {0, std::clamp(list->position.y, top, lowest)};
}

// Here order maps row to entry and rowOf is its inverse: an order of 1, 3, 0, 2 gives rowOf 2, 0,
// 3, 1. The reset to -1 clears what the last drawing left behind, and an entry without a row keeps
// that value. count must not exceed ROW_COUNT, the size of rowOf.
template <typename StateOf, typename Fill>
void PopupDailyQuest::FillRows(std::array<int, ROW_COUNT>& rowOf, int count, StateOf state_of, Fill fill) {
    const std::vector<int> order = SortedByState(count, state_of);
    rowOf.fill(-1);
    LayoutContent(count);
    for (int r = 0; r < count; ++r) {
        DailyQuestRow* row = Row(r);
        if (!row) continue;
        rowOf[order[r]] = r;
        fill(*row, order[r]);
    }
}

// The index a row reports is the list index given to Bind, not the row's place on screen, so
// sorting does not change what a click refers to.
DailyQuestRow::Action PopupDailyQuest::RowAction() const {
    return [h = handle()](int index, bool claim) {
        if (auto* self = Resolve<PopupDailyQuest>(h)) self->OnRowAction(index, claim);
    };
}

void PopupDailyQuest::RefreshQuestRows(bool weekly) {
    QuestPeriodStore store = weekly ? WeeklyQuestStore::Now() : DailyQuestStore::Now();
    const auto& period = weekly ? QuestPeriodStore::Weekly() : QuestPeriodStore::Daily();
    // Used for sorting only; the fill below reads the same store again for the numbers it shows.
    auto state_of = [&](int i) {
        return DailyQuestCore::RowStateOf(store.Count(i), period.quests[i].target, store.IsClaimed(i));
    };
    FillRows(questRowOf, static_cast<int>(period.quests.size()), state_of, [&](DailyQuestRow& row, int i) {
        const auto& quest = period.quests[i];
        const int c = store.Count(i);
        const bool claimed = store.IsClaimed(i);
        const bool claimable = !claimed && c >= quest.target;
        std::string title =
            LocalizingManager::GetStr((weekly ? "wq_title_" : "dq_title_") + std::string(quest.name));
        // The daily fever quest cannot be done while fever cools down.
        const bool fever_waits = !weekly && DailyQuestDefine::LIST[i].type == DailyQuestType::Fever &&
                                 !claimed && !claimable && PopupFever::GetNeedTime() > 0;
        if (fever_waits) title += " " + LocalizingManager::GetStr("mission_after_timer");
        // Rows are shared with the achievements tab, so the mode is set on every fill; otherwise a
        // row could keep the look of the tab shown before.
        row.SetRewardMode(false);
        row.Bind(i, title, c, quest.target, quest.point, claimed, claimable, RowAction());
        if (fever_waits) row.SetGoEnabled(false, LocalizingManager::GetStr("mission_wait"));
    });
}

void PopupDailyQuest::RefreshAchievementRows() {
    const auto& metrics = AchievementDefine::METRICS_ORDER;
    // Above the list: tiers collected of all there are.
    int tiers = 0;
    for (AchievementMetric m : metrics) tiers += AchievementStore::ClaimedTiers(m);
    SetText(Find("panel/achv_summary/tf_tiers"),
            std::to_string(tiers) + "/" + std::to_string(metrics.size() * AchievementDefine::kTiers));
    auto state_of = [&](int i) { return AchievementStore::RowStateOf(metrics[i]); };
    FillRows(achvRowOf, static_cast<int>(metrics.size()), state_of, [&](DailyQuestRow& row, int i) {
        const AchievementMetric metric = metrics[i];
        const int claimed_tiers = AchievementStore::ClaimedTiers(metric);
        // The next tier to collect doubles as an index. With 1 tier claimed it is 1, shown as tier
        // 2; with all 4 claimed it would be 4, past the end, so it is held at 3 and the row shows
        // the last tier as finished.
        const int next = std::min(claimed_tiers, TIER_COUNT - 1);
        const std::int64_t threshold = AchievementDefine::Thresholds(metric)[next];
        // Held at the threshold, so a lifetime total of 250 against a goal of 100 reads as 100 and
        // the row never shows more than full.
        const std::int64_t progress = std::min(AchievementStore::Value(metric), threshold);
        const bool claimed = claimed_tiers >= TIER_COUNT;
        const bool claimable =
            !claimed && AchievementStore::RowStateOf(metric) == DailyQuestRowState::Claimable;
        const std::string progress_text =
            metric == AchievementMetric::GoldEarned
                ? StringUtil::ParseMoney(progress) + "/" + StringUtil::ParseMoney(threshold)
                : "";
        row.SetRewardMode(true);
        row.SetReward("gem", AchievementDefine::TIER_GEM[next], next + 1);
        row.Bind(i, AchievementTitle(metric, threshold), progress, threshold, 0, claimed, claimable,
                 RowAction(), progress_text);
    });
}

// Finds the stretch between two chests that p falls into and moves along it in proportion, since
// equal steps in points need not be equal steps on screen. Say the milestones are 20 and 40, x0 is
// -200 and the chests sit at -100 and 0: for p = 30 the share is 10 / 20, x is -50 and the width
// 150. Beyond the last milestone the share is held at 1. The milestones must rise strictly from
// above 0, or the division fails.
float PopupDailyQuest::GaugeFillWidth(int p, float x0, const std::array<float, QuestGauge::kChests>& xs) {
    if (p <= 0) return 0;
    const auto& m = QuestGauge::MILESTONES;
    int i = 0;
    while (i < QuestGauge::kChests - 1 && m[i] < p) ++i;
    const float t = i == 0 ? 0.0f : static_cast<float>(m[i - 1]);
    const float x = i == 0 ? x0 : xs[i - 1];
    const float share = std::clamp((p - t) / (m[i] - t), 0.0f, 1.0f);
    return x + (xs[i] - x) * share - x0;
}

// Chest positions are read from the nodes on each drawing, so the fill follows the layout. A chest
// without a node leaves its x at 0.
void PopupDailyQuest::RefreshGauge(QuestPeriodStore& store) {
    const int gauge = store.Gauge();
    SetText(Find("panel/milestone/badge/tf_badge"), std::to_string(gauge));
    std::array<float, QuestGauge::kChests> xs{};
    for (int i = 0; i < QuestGauge::kChests; ++i) {
        const bool claimed = store.IsBoxClaimed(i);
        chests_[i].Set(QuestGauge::MILESTONES[i], claimed, DailyQuestCore::CanClaimBox(gauge, i, claimed));
        if (Node* n = chests_[i].GetNode()) xs[i] = n->position.x;
    }
    Node* bg = Find("panel/milestone/bar_bg");
    Node* fill = Find("panel/milestone/bar_fill");
    if (!bg || !fill) return;
    // The bar's left edge in the coordinates of its parent, which the chests share. With its pivot
    // on the left edge, the fill grows to the right when only its width changes.
    const float x0 = bg->position.x + bg->RectMin().x;
    fill->pivot = {0, 0.5f};
    fill->position = {x0, bg->position.y};
    fill->size = {GaugeFillWidth(gauge, x0, xs), bg->size.y};
    fill->SetActive(fill->size.x > 0);
}

// The achievements tab takes the daily branch as well, which has no visible effect because Refresh
// hides this label there.
void PopupDailyQuest::UpdateRefreshText(double now_ms) {
    const std::int64_t seconds = currentTab == Tab::Weekly ? WeeklyQuestCore::SecondsUntilNextUtcWeek(now_ms)
                                                           : DailyQuestCore::SecondsUntilNextUtcDay(now_ms);
    SetText(Find("panel/tf_refresh"),
            LocalizingManager::GetStr("mission_refresh", DailyQuestCore::FormatRefresh(seconds)));
}

void PopupDailyQuest::Tick() {
    const double now = MissionSource::NowMs();
    // Any difference counts, forwards or backwards. A new day or week needs the full redraw, since
    // counts, claims and gauge belong to the period; otherwise only the countdown text changes.
    if (UtcKey::DayKey(now) != baselineDayKey || UtcKey::WeekKey(now) != baselineWeekKey) {
        Refresh();
        return;
    }
    UpdateRefreshText(now);
}

void PopupDailyQuest::OnRowAction(int index, bool claim) {
    if (currentTab == Tab::Achv) {
        const auto& metrics = AchievementDefine::METRICS_ORDER;
        // Checked before either branch, because ClaimAchievement uses the index on its arrays
        // without a check of its own.
        if (index < 0 || index >= static_cast<int>(metrics.size())) return;
        if (claim) {
            ClaimAchievement(index);
        } else {
            Navigate(AchievementDefine::DestOf(metrics[index]));
        }
        return;
    }
    if (claim) {
        ClaimQuest(index);
        return;
    }
    if (currentTab == Tab::Weekly) {
        if (index >= 0 && index < WeeklyQuestDefine::kCount)
            Navigate(WeeklyQuestDefine::DestOf(WeeklyQuestDefine::LIST[index].type));
    } else if (index >= 0 && index < DailyQuestDefine::kCount) {
        Navigate(DailyQuestDefine::DestOf(DailyQuestDefine::LIST[index].type));
    }
}

void PopupDailyQuest::ClaimQuest(int index) {
    const bool weekly = currentTab == Tab::Weekly;
    QuestPeriodStore store = weekly ? WeeklyQuestStore::Now() : DailyQuestStore::Now();
    const auto& period = weekly ? QuestPeriodStore::Weekly() : QuestPeriodStore::Daily();
    const int row = index >= 0 && index < ROW_COUNT ? questRowOf[index] : -1;
    // Taken before the claim, since the final Refresh may sort this row to another place. Without
    // a row the effects start from the origin.
    const Vec2 from = Row(row) ? Row(row)->ActionPosition() : Vec2{};
    // A refused claim pays and plays nothing; the redraw brings the row back in line with the
    // store.
    if (!store.Claim(index)) {
        Refresh();
        return;
    }
    const int points = period.quests[index].point;
    SoundManager::GetInstance().PlaySFX("sound_cash", 1, false, false, HapticManager::Level::None);
    if (Node* badge = Find("panel/milestone/badge"))
        FxFly::Play(g_points, FxFly::WorldToParentLocal(badge->LocalToWorld({0, 0})), points,
                    FxFly::WorldToParentLocal(from), HapticManager::Level::Small);
    const Vec2 at = FXGold::WorldToParentLocal(from);
    RewardLabel(FXGem::CreatePoint(at.x, at.y), points);
    Refresh();
}

void PopupDailyQuest::ClaimAchievement(int index) {
    const AchievementMetric metric = AchievementDefine::METRICS_ORDER[index];
    const int row = achvRowOf[index];
    const Vec2 from = Row(row) ? Row(row)->ActionPosition() : Vec2{};
    const int n = AchievementStore::ClaimedTiers(metric);
    // Must come before TIER_GEM[n]: with all 4 tiers claimed, n is 4 and lies outside the table. n
    // is also read before the claim, while it still names the tier about to be paid.
    if (n >= TIER_COUNT) {
        Refresh();
        return;
    }
    const int gems = AchievementDefine::TIER_GEM[n];
    GoldManager& wallet = GoldManager::GetInstance();
    wallet.SavePending();  // the batch must not carry (and lose) an unrelated change
    {
        // The claimed tier and its gems go into one batch, so that they are saved together. Sound
        // and effects wait until Commit has succeeded.
        PreferencesStore::Batch batch(MissionSource::Store());
        if (!AchievementStore::ClaimNextTier(metric)) {
            Refresh();
            return;
        }
        wallet.AddGem(gems);
        if (!batch.Commit()) {
            Log::Error("missions", "an achievement tier could not be saved; nothing was paid");
            // AddGem has already changed the wallet in memory, so after a failed save it is loaded
            // again to match what is stored.
            wallet.Reload();
            Refresh();
            return;
        }
    }
    SoundManager::GetInstance().PlaySFX("sound_cash", 1, false, false, HapticManager::Level::None);
    const Vec2 at = FXGold::WorldToParentLocal(from);
    FxFlyGem::Play(gems, at, HapticManager::Level::Small);
    RewardLabel(FXGem::Create(at.x, at.y), gems);
    Refresh();
}

void PopupDailyQuest::OnChestClicked(int k) {
    if (k < 0 || k >= QuestGauge::kChests) return;
    const bool weekly = currentTab == Tab::Weekly;
    QuestPeriodStore store = weekly ? WeeklyQuestStore::Now() : DailyQuestStore::Now();
    // A chest can be clicked in any state, so the store is asked here rather than trusting what
    // was last drawn.
    if (!DailyQuestCore::CanClaimBox(store.Gauge(), k, store.IsBoxClaimed(k))) {
        Refresh();
        return;
    }
    const int gems = weekly ? WeeklyQuestDefine::BOX_GEM[k] : DailyQuestDefine::BOX_GEM[k];
    // Worked out once, ahead of the batch, so the amount paid and the amount shown are the same
    // number.
    const double gold =
        TimeGold::ForSeconds(weekly ? WeeklyQuestDefine::BOX_SECONDS[k] : DailyQuestDefine::BOX_SECONDS[k]);
    GoldManager& wallet = GoldManager::GetInstance();
    wallet.SavePending();
    {
        PreferencesStore::Batch batch(MissionSource::Store());
        // Marked before anything is paid; if the mark is refused, the function leaves with the
        // wallet untouched.
        if (!store.MarkBoxClaimed(k)) {
            Refresh();
            return;
        }
        if (gold > 0) wallet.SetGold(wallet.Gold() + gold);
        if (gems > 0) wallet.AddGem(gems);
        if (!batch.Commit()) {
            Log::Error("missions", "a chest could not be saved; nothing was paid");
            wallet.Reload();
            Refresh();
            return;
        }
    }
    SoundManager& sound = SoundManager::GetInstance();
    sound.PlaySFX("sound_cash", 1, false, false, HapticManager::Level::None);
    sound.PlaySFX("sound_chest", 1, false, true, HapticManager::Level::None);
    Node* chest = chests_[k].GetNode();
    const Vec2 at = FXGold::WorldToParentLocal(chest ? chest->LocalToWorld({0, 0}) : Vec2{});
    if (gold > 0) {
        FxFlyCan::Play(gold, at, HapticManager::Level::Small);
        RewardLabel(FXGold::Create(at.x, at.y), gold);
    }
    if (gems > 0) {
        FxFlyGem::Play(gems, at, HapticManager::Level::Small);
        // When a chest pays both, the gem label is moved by 60 so the two do not overlap: for at.y
        // = 100, gold stands at 100 and gems at 160.
        const float y = gold > 0 ? at.y + 60 : at.y;
        RewardLabel(FXGem::Create(at.x, y), gems);
    }
    Refresh();
}

// The popup is told to close even for a quest without a destination, and before GoTo, so the game
// screen gets the request after that.
void PopupDailyQuest::Navigate(QuestDest dest) {
    Close();
    if (dest == QuestDest::None) return;
    if (SceneGame* game = SceneGame::GetInstance()) game->GoTo(dest);
}

// Ties kName to this class, the same name Create uses to open the popup.
void RegisterMissionsPopup() {
    PopupManager::RegisterPopup<PopupDailyQuest>(PopupDailyQuest::kName);
}

}  // namespace wobble
