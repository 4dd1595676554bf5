/*
 * Decides when a fever may start and runs the round itself. The timing rules rest on the saved
 * start time, day and count, read against the game clock; opening the popup then leads through the
 * labels "start", "wait" and "game", moved on by finished clips and the start button. While it
 * rains, frame updates roll for new items, and each item's events feed the counters until the last
 * removal closes the popup. Hiding the popup, for whatever reason, clears the leftover items and
 * hands the shared fever state and the music back.
 */
#include "fever/PopupFever.h"

#include <algorithm>
#include <cmath>

#include "economy/EconomyLinks.h"
#include "economy/GameData.h"
#include "economy/TimeSync.h"
#include "fever/FeverRain.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/TextNumbers.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scene/Pet.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"
#include "tutorial/TutorialMarks.h"

namespace wobble {

double PopupFever::save_time_now = 0;
bool PopupFever::pendingFree = false;
Event<> PopupFever::OnInit;
Event<> PopupFever::OnComplete;
PopupFever* PopupFever::pop = nullptr;
bool PopupFever::isFeverNow = false;
std::function<void()> PopupFever::ask_rating;

namespace {

constexpr const char* kFeverMusic = "sound_bgm_fever";
constexpr const char* kTitleMusic = "sound_bgm_title";
constexpr float kTitleMusicVolume = 0.3f;

// The local calendar date of a game-clock instant, in the device's zone.
LocalTime LocalDateOf(double ms) {
    // The present offset is applied to past instants too, so two dates being compared are always
    // shifted by the same amount.
    const int offset = Services::Clock().LocalNow().utc_offset_minutes;
    return CivilFromUtcMs(static_cast<std::int64_t>(ms), offset);
}

bool SameDate(const LocalTime& a, const LocalTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

// Reading has a side effect: on a new day the saved day and count are rewritten. A fever on 5 May
// followed by a call on 5 June matches on day 5, and only the full date comparison resets the
// count.
unsigned PopupFever::GetTodayCount() {
    const LocalTime today = LocalDateOf(TimeSync::GetTime());
    bool new_day = today.day != GameData::FeverDate();
    // The saved day is only a day of the month: the same number a month later is another day, told
    // apart by the date of the last counted fever.
    const double last = GameData::TimeFever();
    if (!new_day && last > 0 && std::isfinite(last) && GameData::FeverCount() > 0)
        new_day = !SameDate(LocalDateOf(last), today);
    if (new_day) {
        GameData::SetFeverDate(today.day);
        GameData::SetFeverCount(0);
    }
    return static_cast<unsigned>(std::max(GameData::FeverCount(), 0));
}

double PopupFever::GetTodayTime() {
    // The count is capped at the last index, 6: no fevers today gives 3 minutes (180000 ms), three
    // give 10 minutes, and six or more give 240.
    const unsigned n = std::min<unsigned>(GetTodayCount(), std::size(ar_fever_timer) - 1);
    return ar_fever_timer[n] * 60000.0;
}

// With two fevers today the cooldown is 300000 ms; a start 120000 ms ago leaves 180000. The call
// also records the clock reading and may rewrite the saved start, so it is more than a query.
double PopupFever::GetNeedTime() {
    const double cooldown = GetTodayTime();
    const double now = TimeSync::GetTime();
    double start = GameData::TimeFever();
    // A player who never had a fever has no cooldown to guard: a clock correction at start must not
    // hand an innocent player a cooldown or take away the first fever.
    const bool ever = start > 0;
    // Starting again from now makes the whole cooldown remain. The last reading begins at 0 in a
    // new process, so the first call has nothing earlier to compare with.
    if (ever && now < save_time_now) {
        start = now;
        GameData::SetTimeFever(start);
        FirebaseAnalyticsManager::Log("TimeAbusing1");
    }
    save_time_now = now;
    // Moving the start to one cooldown ago makes the result exactly 0, meaning ready. A start less
    // than one cooldown ahead is left alone, so the wait can reach nearly twice the cooldown.
    if (ever && start - now > cooldown) {
        start = now - cooldown;
        GameData::SetTimeFever(start);
        FirebaseAnalyticsManager::Log("TimeAbusing2");
    }
    if (!ever) return 0;
    return cooldown - (now - start);
}

PopupFever* PopupFever::Create() {
    if (GetNeedTime() > 0) return nullptr;
    // A first-time player has no start time yet. Saving one here lets the cooldown count from the
    // opening, even if the start button is never pressed.
    if (!(GameData::TimeFever() > 0)) GameData::SaveTimeFever();
    pendingFree = false;
    auto* popup = PopupManager::GetInstance().Open<PopupFever>(kName);
    if (!TutorialMarks::Get(kMarkFirstFever)) {
        FirebaseAnalyticsManager::Log("firstFever");
        TutorialMarks::Set(kMarkFirstFever);
    }
    return popup;
}

PopupFever* PopupFever::CreateFree() {
    pendingFree = true;
    auto* popup = PopupManager::GetInstance().Open<PopupFever>(kName);
    // OnEnableChild normally takes and clears the flag during Open; clearing it again keeps a
    // popup that did not open from making the next one free.
    pendingFree = false;
    return popup;
}

void PopupFever::Register() {
    PopupManager::RegisterPopup<PopupFever>(kName);
    Pet::fever_running = [] { return isFeverNow; };
}

void PopupFever::ResetStatics() {
    save_time_now = 0;
    pendingFree = false;
    OnInit.Clear();
    OnComplete.Clear();
    pop = nullptr;
    isFeverNow = false;
    FeverRain::pause = false;
}

Node* PopupFever::Rain() const {
    return node()->Find("rain");
}

ClipPlayer* PopupFever::Clip() const {
    Node* n = node()->Find("pop_fever");
    return n ? n->GetComponent<ClipPlayer>() : nullptr;
}

// Resets everything a round changes, so the same popup object can be shown again.
void PopupFever::OnEnableChild() {
    pop = this;
    isFeverNow = true;
    count = count_remove = 0;
    caught_ = 0;
    caught_gold_ = 0;
    timer = 0;
    firstRain = {};
    tutoriDelaying = false;
    // The token only grows: a lesson delay left from an earlier round can never match again.
    ++tutoriTimeout;
    enable = false;
    closing = false;
    currentLabel = "start";
    FeverRain::pause = false;
    isFree = pendingFree;
    pendingFree = false;
    ShowItemsLeft();

    // Old subscriptions go first; otherwise a second showing would answer each click and clip end
    // twice.
    connections_.clear();
    const NodeHandle h = handle();
    if (Node* n = node()->Find("pop_fever/btn_wait")) {
        n->SetActive(true);
        if (auto* button = n->GetComponent<Button>()) {
            button->interactable = false;
            connections_.emplace_back(button->onClick.Add([h] {
                if (auto* self = Resolve<PopupFever>(h)) self->OnClick();
            }));
        }
    }
    ClipPlayer* clip = Clip();
    if (clip) {
        connections_.emplace_back(clip->onFinish.Add([h](const std::string& label) {
            if (auto* self = Resolve<PopupFever>(h)) self->OnAnimFinish(label);
        }));
    }
    if (!clip || !clip->Play("start")) {
        // Without its clip the round still runs, it just skips the show.
        Log::Warn("fever", "no \"start\" clip on pop_fever; going straight to the start button");
        // Posing as the finished clip lets the missing "start" clip follow the normal path to
        // "wait". The timer delays it until this setup has returned.
        NodeTimers::After(h, 0, [h] {
            if (auto* self = Resolve<PopupFever>(h)) self->OnAnimFinish("start");
        });
    }
    SoundManager::GetInstance().PlaySFX("sound_key", 1.0f, false, false, HapticManager::Level::Large);
}

// Both the clip's label and the current one must match, so a late end of an earlier clip cannot
// move the round on. The end of "wait" does nothing: only the button leaves that state.
void PopupFever::OnAnimFinish(const std::string& state_name) {
    if (state_name == "start" && currentLabel == "start") {
        currentLabel = "wait";
        if (ClipPlayer* clip = Clip()) clip->Play("wait");
        if (Node* n = node()->Find("pop_fever/btn_wait"))
            if (auto* button = n->GetComponent<Button>()) button->interactable = true;
        SoundManager::GetInstance().PlaySFX("sound_grow", 1.0f);
    } else if (state_name == "game" && currentLabel == "game") {
        StartRain();
    }
}

void PopupFever::OnClick() {
    if (currentLabel != "wait") return;
    // Changed before anything else, so a second press fails the test above and cannot count the
    // fever twice.
    currentLabel = "game";
    links::MissionAdd(DailyQuestType::Fever, 1);
    if (Node* n = node()->Find("pop_fever/btn_wait")) {
        if (auto* button = n->GetComponent<Button>()) button->interactable = false;
        n->SetActive(false);
    }
    ClipPlayer* clip = Clip();
    // With the clip, rain waits for its end in OnAnimFinish; without it, rain begins at once.
    if (!clip || !clip->Play("game")) StartRain();
    SoundManager& sound = SoundManager::GetInstance();
    sound.StopBGM();
    if (sound.GetSound(std::string(SoundManager::PATH) + kFeverMusic)) sound.PlayBGM(kFeverMusic, 1.0f, true);
    if (!isFree) {
        // The count must be saved before the time. GetTodayCount compares the last start with
        // today, so a fresh time would hide a change of month and carry the old count on: 5 where
        // 1 is due after four fevers.
        GameData::SetFeverCount(static_cast<int>(GetTodayCount()) + 1);
        GameData::SaveTimeFever();
    }
    FirebaseAnalyticsManager::Log("fever");
    OnInit.Invoke();
}

void PopupFever::Update(float dt_sec) {
    PopupBase::Update(dt_sec);
    if (!enable) return;
    timer += dt_sec;
    // At most one tick per frame, with the rest carried over: after a 0.25 s frame 0.15 s remains,
    // and the next frame ticks again.
    if (timer >= kSpawnInterval_sec) {
        timer -= kSpawnInterval_sec;
        SpawnTick();
    }
    WatchLesson();
}

void PopupFever::SpawnTick() {
    if (count >= COUNT_TOTAL) return;
    Node* rain = Rain();
    if (!rain) return;
    // Until the lesson is done, the first item comes without a roll and no second one follows.
    // Later, one tick in three spawns, so 30 items take about 9 s on average.
    const bool lesson = !TutorialMarks::Get(kMarkLesson);
    if (lesson) {
        if (count != 0) return;
    } else if (Random::Range(0, 2) != 0) {
        return;
    }
    FeverRain* item = FeverRain::Create(rain);
    if (!item) return;
    // Only items really made are counted. The round waits for 30 removals, so counting a failed
    // one would leave it open; a later tick tries again instead.
    ++count;
    const NodeHandle h = handle();
    if (lesson) {
        firstRain = item->handle();
        item->OnDown.Add([h] {
            if (auto* self = Resolve<PopupFever>(h)) self->NextTutori();
        });
    }
    item->OnRemoved.Add([h] {
        if (auto* self = Resolve<PopupFever>(h)) self->OnRemoveBonus();
    });
    item->OnPaid.Add([h](double amount) {
        if (auto* self = Resolve<PopupFever>(h)) {
            ++self->caught_;
            self->caught_gold_ += amount;
        }
    });
}

void PopupFever::ShowItemsLeft() {
    Node* n = node()->Find("img_left/tf_left");
    // Counts items not yet gone, including those still to fall: 12 gone shows 18. The cap keeps
    // the unsigned subtraction from wrapping.
    if (auto* t = n ? n->GetComponent<Text>() : nullptr)
        t->SetText(std::to_string(COUNT_TOTAL - std::min(count_remove, COUNT_TOTAL)));
}

void PopupFever::OnRemoveBonus() {
    // Closing removes the remaining items, and their events arrive here too; without this test
    // they would count and close the popup again.
    if (closing || !IsActiveAndEnabled() || node()->IsDestroyed()) return;
    ++count_remove;
    ShowItemsLeft();
    if (count_remove > COUNT_TOTAL - 1) RemovePop();
}

void PopupFever::RemovePop() {
    // Besides blocking late removals, this tells OnDisableChild that the round ran to its end.
    closing = true;
    Close();
}

void PopupFever::WatchLesson() {
    auto* first = Resolve<FeverRain>(firstRain);
    if (!first || !first->node()->ActiveInHierarchy() || tutoriDelaying || TutorialMarks::Get(kMarkLesson))
        return;
    // Falling from 80 in steps of 1/45 s, the item first passes -478 on step 34, about 0.75 s
    // after it appears.
    if (!(first->AnchoredY() < kLessonHoldBelowY)) return;
    tutoriDelaying = true;
    // Stops spawning and this check as well, since Update returns early; the pause flag separately
    // holds the items in the air.
    enable = false;
    FeverRain::pause = true;
    RemoveHand();
    if (Node* rain = Rain()) {
        if (auto hand = Templates::Instantiate("Prefabs/UI/mc_tutori_ball")) {
            hand->SetName("mc_tutori_ball");
            hand->position = first->node()->position;
            hand->scale = {0.5f, 0.5f};
            tutori = rain->AddChild(std::move(hand))->Handle();
        }
    }
    // A tap raises the token through NextTutori, so a timer started for this hold finds a
    // different number and does nothing.
    const int token = tutoriTimeout;
    NodeTimers::Cancel(lesson_timer_);
    lesson_timer_ = NodeTimers::After(handle(), kLessonTimeout_sec, [h = handle(), token] {
        auto* self = Resolve<PopupFever>(h);
        if (self && !self->closing && self->tutoriTimeout == token) self->NextTutori();
    });
}

// Reached by the tap on the first item or by the timeout, and both mark the lesson as done. A tap
// before the hold also ends it, so the rain never stops for that player.
void PopupFever::NextTutori() {
    tutoriDelaying = false;
    ++tutoriTimeout;
    if (!TutorialMarks::Get(kMarkLesson)) TutorialMarks::Set(kMarkLesson);
    enable = true;
    FeverRain::pause = false;
    RemoveHand();
}

void PopupFever::RemoveHand() {
    if (Node* hand = tutori.Get()) hand->Destroy();
    tutori = {};
}

void PopupFever::OnDisableChild() {
    // Read before closing is set below; that line would make every round look finished.
    const bool ran_to_end = closing;
    connections_.clear();
    NodeTimers::Cancel(lesson_timer_);
    RemoveHand();
    closing = true;
    enable = false;
    if (Node* rain = Rain()) {
        // The items are gathered first because Remove destroys nodes while the loop runs.
        std::vector<FeverRain*> items;
        rain->GetComponentsInChildren(items, true);
        for (FeverRain* item : items) item->Remove();
    }
    FeverRain::pause = false;
    isFeverNow = false;
    if (pop == this) pop = nullptr;
    if (node()->IsDestroyed()) return;  // freed with everything else: no music, no notices
    if (currentLabel == "game")
        Log::Info("fever", std::string(ran_to_end ? "round over" : "round cut short") + ": " +
                               std::to_string(caught_) + " of " + std::to_string(count) +
                               " items caught for " + DoubleToRoundTrip(caught_gold_) + " gold");
    SoundManager& sound = SoundManager::GetInstance();
    sound.StopBGM();
    sound.PlayBGM(kTitleMusic, kTitleMusicVolume, true);
    // Raised after the shared state is cleared, so listeners already see no fever running.
    OnComplete.Invoke();
    if (ran_to_end && ask_rating)
        Services::Loop().Delay(kRateDelay_sec, [] {
            // Tested again because the callback may have been emptied during the half second. The
            // delay runs on the main loop, not on the popup's node, which is hidden by now.
            if (ask_rating) ask_rating();
        });
}

}  // namespace wobble
