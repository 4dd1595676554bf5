#pragma once
// The fever round: a full-screen popup over the game where 30 gold items rain down to be tapped, and the
// rules of when the next one may start. The statics are the fever state the rest of the game reads:
//   PopupFever::GetNeedTime()  -> ms until a fever is ready (0 or less: ready now)
//   PopupFever::OnInit / OnComplete, PopupFever::pop, PopupFever::isFeverNow
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "shell/PopupBase.h"

namespace wobble {

class FeverRain;
class ClipPlayer;

class PopupFever : public PopupBase {
public:
    static constexpr const char* kName = "PopupFever";
    // Cooldown in minutes by the number of fevers already started today (the last repeats).
    static constexpr int ar_fever_timer[7] = {3, 3, 5, 10, 15, 60, 240};
    static constexpr unsigned COUNT_TOTAL = 30;
    // Tutorial marks: the in-fever tap lesson, and the first fever popup (logged once).
    static constexpr int kMarkLesson = 48, kMarkFirstFever = 53;
    // The lesson holds the first item once it has fallen below this height, and lets go after 2 s.
    static constexpr float kLessonHoldBelowY = -478;
    static constexpr double kLessonTimeout_sec = 2.0;
    // One spawn chance every 0.1 s; one in three spawns.
    static constexpr float kSpawnInterval_sec = 0.1f;
    // The rating prompt is asked this long after a fever that ran to its end.
    static constexpr double kRateDelay_sec = 0.5;

    // Last game-clock reading of GetNeedTime, for the clock guard (process-wide, not saved).
    static double save_time_now;
    // Set by CreateFree just before the popup opens.
    static bool pendingFree;
    // Raised when a fever really starts (its start button pressed).
    static Event<> OnInit;
    // Raised whenever the popup is hidden.
    static Event<> OnComplete;
    // The open popup, or nullptr.
    static PopupFever* pop;
    // True from the moment the popup shows until it is hidden; the pet stands still meanwhile.
    static bool isFeverNow;

    // Fevers started today. A new local day (by the game clock) starts again from 0: the day of the month
    // differs from "fever_date", or the last counted fever was on another date.
    static unsigned GetTodayCount();
    // The current cooldown in ms: by today's count.
    static double GetTodayTime();
    // Ms until a fever is ready; 0 or less means ready (always 0 for a player who never had one). Guards
    // the clock: a game time earlier than the last reading restarts the cooldown ("TimeAbusing1"), a start
    // more than one cooldown ahead makes it ready ("TimeAbusing2"); both skipped while no fever ever ran.
    static double GetNeedTime();
    // Opens a counted fever when one is ready; nullptr when it is not (or there is no template).
    static PopupFever* Create();
    // Opens a free fever without any test: it counts neither toward today nor for the cooldown.
    static PopupFever* CreateFree();
    // Makes the registry build this class for "PopupFever" and lets the pet see the fever.
    static void Register();
    // Asked 0.5 s after a fever that ran to its end (the rating prompt); empty: nothing is asked.
    static std::function<void()> ask_rating;
    // Forgets the process-wide state (tests).
    static void ResetStatics();

    // The start button, only while waiting for it: the rain begins.
    void OnClick();
    // The clip finished a label ("start", "wait", "game").
    void OnAnimFinish(const std::string& state_name);
    void StartRain() { enable = true; }
    // Ends the fever and closes.
    void RemovePop();

    const std::string& CurrentLabel() const { return currentLabel; }
    unsigned SpawnedCount() const { return count; }
    unsigned RemovedCount() const { return count_remove; }
    bool IsFree() const { return isFree; }
    bool IsRaining() const { return enable; }
    // Items tapped this round and the gold they paid.
    unsigned CaughtCount() const { return caught_; }
    double CaughtGold() const { return caught_gold_; }

    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return true; }
    void OnBackPressed() override {}

protected:
    void OnEnableChild() override;
    void OnDisableChild() override;

private:
    void SpawnTick();
    void OnRemoveBonus();
    void ShowItemsLeft();
    void WatchLesson();
    void NextTutori();
    void RemoveHand();
    Node* Rain() const;
    ClipPlayer* Clip() const;

    bool enable = false;
    bool closing = false;
    unsigned count = 0;
    unsigned count_remove = 0;
    NodeHandle firstRain;
    NodeHandle tutori;
    bool isFree = false;
    float timer = 0;
    std::string currentLabel = "start";
    bool tutoriDelaying = false;
    int tutoriTimeout = 0;
    TimerId lesson_timer_ = 0;
    unsigned caught_ = 0;
    double caught_gold_ = 0;
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
