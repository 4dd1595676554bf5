#pragma once
// The tutorial director: ten times a second it decides which of the game screen's buttons a new player
// may see (phases 1 to 5 by stage and marks), which single hand points at what to press, and it keeps the
// one-time marks. Lessons: customise, the first upgrade, the upgrade hint, the ball game, cycling, the
// fever, the 999 escape and the key shop. It also draws the short guide hand of the quests' "Go Now".
//
// Every delayed step re-checks that the director still runs the same lesson, and Remove leaves all ten
// buttons pressable, so an abandoned lesson never traps the player.
#include <functional>
#include <string>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"

namespace wobble {

class TutoriHand {
public:
    static constexpr int kMarkCount = 61;
    static constexpr double kTick_sec = 0.1;
    static constexpr double kGuideShow_sec = 1.0;
    // Marks this director sets or reads.
    static constexpr int kMarkBall = 3, kMarkPremiumCan = 15, kMarkCustomised = 31, kMarkKeyDone = 46,
                         kMarkKeyShown = 47, kMarkLv20Slot = 59;
    // The ball lesson ends for good once a game reached this score.
    static constexpr int kBallLessonScore = 60;

    static constexpr const char* kHand = "Prefabs/UI/mc_tutori_ball";
    static constexpr const char* kGuideHand = "Prefabs/UI/mc_tutori_ball_guid";
    static constexpr const char* kUpgradeHint = "Prefabs/UI/mc_tutori_upgrade";
    static constexpr const char* kOverlay = "Prefabs/UI/mc_tutori_full";

    // The game screen's buttons the director shows, hides and locks.
    struct Buttons {
        Node* custom = nullptr;
        Node* food = nullptr;
        Node* washing = nullptr;
        Node* ball = nullptr;
        Node* cycling = nullptr;
        Node* more = nullptr;  // the gift
        Node* shop2 = nullptr;  // the upgrades
        Node* escape = nullptr;
        Node* key = nullptr;
        Node* purchase = nullptr;
        Node* gem = nullptr;  // the gem display, shown in phase 5
    };

    static TutoriHand& GetInstance();
    // Drops the instance (tests).
    static void DestroyInstance();

    // Marks: IsEnable is true while mark i is still pending (and for any index outside the marks).
    static bool IsEnable(int i);
    static void SaveEnable(int i, bool consumed = true);

    // The game screen hands over its buttons each time it sets them up; starts the tick.
    void Init(const Buttons& buttons, std::function<void(Node*)> effect_fn);
    // Stops the director: every hand, hint and overlay gone, all ten buttons pressable, locks cleared.
    void Remove();
    // One decision (run every kTick_sec while running).
    void Tick();

    // Hooks of the game screen, the upgrade screen, the ball game, the escape and the premium lesson.
    void RemoveTutori();
    void RemoveTutoriFull();
    void RemoveTutoriShop();
    void SetPhaseLock(bool on) { lockPhase = on; }
    void SetBtnsMouseEnabled(bool on);
    void UpdateBtnBG();
    void TutoriBall();
    void RemoveTutoriBall();
    void SlotTutori(Node* slot);
    void SlotTutoriLv20(Node* slot);
    void ShopCloseTutori(Node* target);
    void OnShopClosed();
    void PlayEffectBall();
    void PlayEffectCycle();
    // True when the cycling press opened the premium lesson instead (the caller then does not cycle).
    bool TryOpenTutoriPremium();
    void ClickCycling();
    void OnGiftDown();
    void OnEscapeDown();
    void OnKeyDown();
    void ShowGuide(Node* button);
    void RemoveGuide();
    // The upgrade screen's pointers by name ("slot", "slot_lv20", "close", "remove", "ball_fx",
    // "cycle_fx", "shop_closed").
    void OnUpgradeTutorial(const std::string& what, Node* target);
    // Fills the upgrade screen's and the upgrade gauge's hooks.
    static void InstallLinks();

    // The current hands (tests and the run screenshots look at them).
    Node* Hand() const { return tutori.Get(); }
    Node* UpgradeHint() const { return mc_tutori_upgrade.Get(); }
    Node* Overlay() const { return tutori_full.Get(); }
    Node* ShopHand() const { return tutori_shop.Get(); }
    Node* BallHint() const { return tutori_ball.Get(); }
    Node* Guide() const { return guide.Get(); }
    int Phase() const { return phase_; }

    bool enable = true;
    bool tutoriPremiumLock = false;
    bool lockPhase = false;
    bool isRunning = false;
    std::string state;

private:
    TutoriHand() = default;

    void ApplyPhase(int phase);
    void TutoriCustom();
    void TutoriUpgradeFull();
    void TutoriUpgrade();
    void TutoriBallGuid();
    void CycleTutori();
    void FeverTutori();
    void Tutori999();
    void InitTutoriKey();
    void ShowUpgrade();
    // A hand pointing at a button of the bar: in the bar, on top, fingertip at the button's centre plus
    // offset.
    Node* SpawnBarHand(Node* target, Vec2 offset, Vec2 scale);
    void SpawnShopHand(Node* target, Vec2 position, Vec2 scale);
    bool HomeBlocked() const;
    bool GoldHidden() const;
    // Runs fn after delay_sec if the director still runs lesson `lesson` then.
    void Later(double delay_sec, const std::string& lesson, std::function<void()> fn);
    Node* Root() const;
    NodeHandle* AllButtons(int i);

    NodeHandle btn_custom, btn_food, btn_washing, btn_ball, btn_cycling, btn_more, btn_shop2, btn_escape, btn_key,
        btn_purchase, viewGem;
    NodeHandle btn_custom_bg, btn_food_bg, btn_washing_bg, btn_ball_bg, btn_circle_bg, btn_gift_bg;
    NodeHandle mc_tutori_upgrade, tutori_shop, tutori_full, tutori, tutori_ball;
    NodeHandle guideTarget, guide;
    TimerId guideTimer = 0;
    TimerId tick_ = 0;
    ScopedConnection custom_press_, guide_press_, overlay_press_;
    std::function<void(Node*)> effect;
    int phase_ = 0;
};

}  // namespace wobble
