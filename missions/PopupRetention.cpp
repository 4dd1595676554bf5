/*
 * Shows the attendance calendar and pays out its daily slots and milestone chests. It opens
 * through the game screen's link, on a resume check or from a notification; the last two first
 * wait for the synchronised clock. Claims go through AttendanceStore, and Render then reads
 * everything back from it, so the slots and chests are never updated one by one. While open, a
 * timer refreshes the countdown and draws the calendar again when the UTC day changes.
 */
#include "missions/PopupRetention.h"

#include <cmath>
#include <string>

#include "economy/GameData.h"
#include "economy/TimeSync.h"
#include "missions/AttendanceCore.h"
#include "missions/AttendanceStore.h"
#include "missions/QuestCore.h"
#include "missions/QuestStore.h"
#include "platform/Log.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progression/RewardFx.h"
#include "scene/SceneGame.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/HapticManager.h"
#include "services/LocalizingManager.h"
#include "services/NotificationManager.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"

namespace wobble {

// The calendar that is currently enabled, or null; OnEnableChild and OnDisableChild maintain it,
// and Create uses it to tell a new opening from a repeated one.
PopupRetention* PopupRetention::pop = nullptr;
bool PopupRetention::readyFromNotification = false;
Event<> PopupRetention::OnCloseEvent;

namespace {
constexpr const char* kRoot = "pop_retention/";

void SetText(Node* n, const std::string& s) {
    if (!n) return;
    if (auto* t = n->GetComponent<Text>()) t->text = s;
}

// Runs fn once the game clock is synchronised, if the game screen that asked is still the current one.
void WhenSynced(std::function<void()> fn) {
    SceneGame* game = SceneGame::GetInstance();
    // Identifies the screen that asked, as the clock may answer much later. If no game was running
    // the handle is empty, and a game started in the meantime does not match it.
    const NodeHandle asked = game ? game->handle() : NodeHandle();
    TimeSync::InitEvent([asked, fn = std::move(fn)] {
        SceneGame* now = SceneGame::GetInstance();
        if (!now || now->handle() != asked) {
            Log::Info("attend", "the game screen is gone; the calendar stays shut");
            return;
        }
        fn();
    });
}
}  // namespace

PopupRetention* PopupRetention::Create() {
    // Has to be read before Open, because enabling the popup sets pop and each opening would then
    // look like a repeated one.
    const bool was_open = pop != nullptr;
    auto* popup = PopupManager::GetInstance().Open<PopupRetention>(kName);
    if (!popup) {
        Log::Warn("attend", "no attendance calendar to show");
        return nullptr;
    }
    if (!was_open) FirebaseAnalyticsManager::Log("game-PopRetention");
    return popup;
}

bool PopupRetention::CanClaimToday() {
    return AttendanceStore::CanClaimToday();
}

void PopupRetention::CheckResumed() {
    WhenSynced([] {
        // Both conditions are evaluated inside the callback, when the clock is synchronised, not
        // at the moment of resuming. IsClear must be at least 4.
        if (GameData::IsClear() > 3 && CanClaimToday()) Create();
    });
}

// Unlike CheckResumed, this opens the calendar even when today is already claimed. The flag is
// raised before the wait and lowered either when the calendar is enabled or when IsClear is still
// 3 or less.
void PopupRetention::CheckFromNotification() {
    readyFromNotification = true;
    WhenSynced([] {
        if (GameData::IsClear() > 3) {
            Create();
        } else {
            readyFromNotification = false;
        }
    });
}

void PopupRetention::Register() {
    PopupManager::RegisterPopup<PopupRetention>(kName);
    SceneGame::open_attendance = [] { Create(); };
    NotificationManager::check_attendance_from_notification = [] { CheckFromNotification(); };
}

Node* PopupRetention::Find(const char* path) const {
    return node()->Find(std::string(kRoot) + path);
}

// Slots and chests are looked up once and kept; their node names start at 1, so slot 0 is
// slot_attend1. OnEnableChild needs them in place before it can connect their buttons.
void PopupRetention::Build() {
    built_ = true;
    for (int i = 0; i < AttendanceDefine::kDays; ++i)
        slots_[i] = DaySlotView(Find(("calendar/slot_attend" + std::to_string(i + 1)).c_str()), i);
    for (int k = 0; k < AttendanceDefine::kChests; ++k)
        chests_[k] =
            MilestoneChestNode(Find(("calendar/milestone_track/node" + std::to_string(k + 1)).c_str()));
}

void PopupRetention::OnEnableChild() {
    if (!built_) Build();
    pop = this;
    connections_.clear();
    const NodeHandle h = handle();
    auto on_click = [&](Button* b, std::function<void(PopupRetention&)> fn) {
        if (!b) return;
        connections_.emplace_back(b->onClick.Add([h, fn = std::move(fn)] {
            if (auto* self = Resolve<PopupRetention>(h)) fn(*self);
        }));
    };
    for (Node* n : {Find("btn_close"), node()->Find("btn_dimmed")})
        on_click(n ? n->GetComponent<Button>() : nullptr, [](PopupRetention& p) { p.Close(); });
    for (int i = 0; i < AttendanceDefine::kDays; ++i)
        on_click(slots_[i].GetButton(), [i](PopupRetention& p) { p.OnClickSlot(i); });
    for (int k = 0; k < AttendanceDefine::kChests; ++k)
        on_click(chests_[k].GetButton(), [k](PopupRetention& p) { p.OnClickMilestone(k); });
    SetText(Find("calendar/tf_title"), LocalizingManager::GetStr("attend_title"));
    SetText(Find("calendar/milestone_track/tf_caption"), LocalizingManager::GetStr("attend_track"));
    Render();
    readyFromNotification = false;
    // No real time gives second -1, so the first tick after opening is not skipped.
    lastTickSec = -1;
    NodeTimers::Cancel(ticker_);
    // Five checks a second keep the countdown within about 0.2 s of the true change; Tick drops
    // those that fall in a second already shown.
    ticker_ = NodeTimers::Every(
        h, 0.2,
        [h] {
            if (auto* self = Resolve<PopupRetention>(h)) self->Tick();
        },
        TimeKind::Unscaled);
}

void PopupRetention::OnDisableChild() {
    connections_.clear();
    NodeTimers::Cancel(ticker_);
    ticker_ = 0;
    // Cleared only if it still refers to this popup, so a calendar that was enabled in the
    // meantime keeps its entry.
    if (pop == this) pop = nullptr;
    if (node()->IsDestroyed()) return;  // freed with everything else when the game stops: no close
    FirebaseAnalyticsManager::Log("game-PopRetention-close");
    OnCloseEvent.Invoke();
}

void PopupRetention::Render() {
    const double now = MissionSource::NowMs();
    // The day this drawing stands for: today's claim is judged against it, and Tick draws again
    // once the clock's day differs.
    cachedDayKey = UtcKey::DayKey(now);
    const int total = AttendanceStore::Total();
    const bool claimedToday = AttendanceStore::LastDayKey() == cachedDayKey;
    const int todaySlot = AttendanceCore::TodaySlot(total, claimedToday);
    for (int i = 0; i < AttendanceDefine::kDays; ++i) {
        const bool done = AttendanceCore::IsSlotDone(i, todaySlot, claimedToday);
        // Claimable only when the day really can be claimed: a clock moved back shows nothing to take.
        const bool claimable = i == todaySlot && !done && AttendanceStore::CanClaimToday();
        const std::string label = claimable ? LocalizingManager::GetStr("mission_claim")
                                            : LocalizingManager::GetStr("attend_day", i + 1);
        slots_[i].Set(label, AttendanceDefine::GEM[i], done, claimable);
    }
    SetText(Find("calendar/milestone_track/badge/tf_badge"), std::to_string(total));
    const int claimed = AttendanceStore::ClaimedMilestones();
    const int start = AttendanceCore::MilestoneStart(total);
    for (int k = 0; k < AttendanceDefine::kChests; ++k) {
        // The track shows a window of milestones beginning at start: with a start of 10 and a step
        // of 5, the chests read 10, 15, 20 and so on.
        const int threshold = start + AttendanceDefine::kMilestoneDays * k;
        const bool here_claimed = AttendanceCore::MilestoneIsClaimed(threshold, claimed);
        chests_[k].Set(threshold, here_claimed, !here_claimed && total >= threshold);
    }
    // The fill is counted in gaps between chests, so a value of 1.5 ends halfway between the
    // second and third mark of that spacing.
    if (Node* fill = Find("calendar/milestone_track/bar_fill"))
        fill->size.x = AttendanceCore::MilestoneFill(total, start) * MILESTONE_SPACING;
    UpdateCountdown(now);
}

void PopupRetention::UpdateCountdown(double now_ms) {
    SetText(Find("calendar/tf_next"),
            LocalizingManager::GetStr("attend_next", DailyQuestCore::FormatRemaining(
                                                         DailyQuestCore::SecondsUntilNextUtcDay(now_ms))));
}

void PopupRetention::Tick() {
    const double now = MissionSource::NowMs();
    const auto sec = static_cast<std::int64_t>(std::floor(now / 1000));
    if (sec == lastTickSec) return;
    lastTickSec = sec;
    if (UtcKey::DayKey(now) != cachedDayKey) {
        Render();
    } else {
        UpdateCountdown(now);
    }
}

void PopupRetention::OnClickSlot(int slot) {
    // TodaySlot is asked with false because CanClaimToday has just shown that today is still open.
    // A click on another day's slot does nothing.
    if (!AttendanceStore::CanClaimToday() ||
        slot != AttendanceCore::TodaySlot(AttendanceStore::Total(), false))
        return;
    const int gems = AttendanceStore::ClaimDay();
    if (gems > 0) ShowGems(gems, slots_[slot].GetNode());
    Render();
}

// The store is not told which chest was clicked; the index only decides where the gems fly from.
// Render follows even when nothing was paid.
void PopupRetention::OnClickMilestone(int chest) {
    const int gems = AttendanceStore::ClaimMilestones();
    if (gems > 0) ShowGems(gems, chests_[chest].GetNode());
    Render();
}

void PopupRetention::ShowGems(int gems, Node* from) {
    SoundManager::GetInstance().PlaySFX("sound_cash", 1, false, false, HapticManager::Level::None);
    // The sound has played by now; without a node there is no starting point, so only the flying
    // gems and the label are left out.
    if (!from) return;
    const Vec2 at = FXGold::WorldToParentLocal(from->LocalToWorld({0, 0}));
    FxFlyGem::Play(gems, at, HapticManager::Level::Small);
    if (FXGem* label = FXGem::Create(at.x, at.y)) {
        label->SetValue(gems);
        label->node()->scale = {2, 2};
    }
}

}  // namespace wobble
