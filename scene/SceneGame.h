#pragma once
// The main screen: the pet in its room, the care buttons, hunger and cleanliness, the premium rule,
// and pet taps turned into gold.
#include <cstdint>
#include <string>
#include <vector>

#include "missions/MissionTypes.h"
#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"

namespace wobble {

class Pet;
class UIBar;

enum class GameState { NONE = 0, CUSTOM = 1, FOOD = 2, WASHING = 3, BALL = 4, CYCLE = 5 };

class SceneGame : public Component {
public:
    static constexpr float kCareStart = 30, kCareMax = 100, kPremiumAbove = 90;
    static constexpr int kMacroBase = 20;
    static constexpr int kMarkShopSeen = 50;
    static constexpr float kPetScale = 1.3f;  // the rig is drawn small; the room shows it bigger

    // The screen while it exists, else nullptr.
    static SceneGame* GetInstance();

    GameState State() const { return state_game; }
    bool IsPremium() const;
    // Both care values drop by 2 (a ball toss, a finished hit).
    void GameUp();
    void UpdateHungerClean(float hunger_value, float clean_value);
    void GoTo(QuestDest dest);
    void SetPetName(const std::string& name);
    Vec2 GetGoldHudPosition() const;
    void PlayNotEnough();
    void Effect(Node* target, bool make_top);
    void EffectButton(Node* button);
    void FxUnlock(Node* button);
    void ApplyClearHud();
    void SetOptionButtonsActive(bool active);
    void SetAttendMissionActive(bool active);
    void RefreshRedDots();
    // The screen's subscriptions, removed while an escape locks the screen and restored after it.
    void InitEvent();
    void RemoveEvent();
    // The story escape (stage 4, then the sequence) and the player escape from the key shop.
    void PlayEscape();
    void PlayUserEscape();
    // The room, the bottom bar and the side buttons hidden around an ending presentation, or back.
    void SetEndingPresentationHidden(bool hidden);
    void HideEndingHud() { SetEndingPresentationHidden(true); }

    void OnClickCustom();
    void OnClickFood();
    void OnClickWashing();
    void OnClickBall();
    void OnClickCycling();
    void OnClickKeyAni();
    void OnClickShop2();
    // The key button: the key shop.
    void OnClickKey();
    void OnClickMission();
    // The gift button: the share popup that leads into a fever.
    void OnClickMore();
    // The upgrade screen opened (true) or closed: the HUD makes room for it and comes back.
    void SetShopHud(bool open);
    void OnClickName();
    void OnPetTouch(Vec2 pointer);
    void OnMotionFinish(int state);
    void OnWashing(bool is_pet_direction_right);
    void OnWashingComplete();
    void OnBallGameFinish();
    void OnCloseCustom();
    void OnBackListEmpty();
    // Whether a tap at p looks automated (the same spot over and over); counts the tap.
    bool IsMacro(Vec2 p);

    float hunger = kCareStart;
    float clean = kCareStart;
    GameState state_game = GameState::NONE;
    bool isEnableBack = true;
    float p_macro_x = 0, p_macro_y = 0;
    bool hasMacroPoint = false;
    std::uint32_t count_macro = 0;
    float pet_pos_x = 0, pet_pos_y = 0, pet_pos_z = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // A gold reward earned on the screen, as it is shown: a "+amount" label rising from `label` (world)
    // and `cans` cans flying from `cans_from` (world, where it was earned) to the gold display.
    struct GoldRewardFx {
        Vec2 label;
        Vec2 cans_from;
        double amount = 0;
        float label_scale = 1;
        int cans = 1;
    };
    // How far above the pointer a reward's label starts.
    static constexpr float kLabelAbovePointer = 100;
    // A reward label's half height at scale 1 and how far it rises (the label template and its rise).
    static constexpr float kRewardLabelHalfHeight = 35, kRewardLabelRise = 50;
    // Room kept between a label and the ball game's score panel.
    static constexpr float kLabelPanelMargin = 12;
    // The reward for a tap at `pointer` (world): the label 100 above it, moved below the ball game's
    // score panel when it would rise across it; the cans leave from the pointer itself.
    static GoldRewardFx RewardAt(Vec2 pointer, double amount, float label_scale = 1, int cans = 1);
    // Shows a reward (set by the reward effects; a plain rising label until they exist).
    static std::function<void(const GoldRewardFx&)> show_gold_effect;
    // Opens the upgrade screen (set by the upgrade screen itself).
    static std::function<void()> open_upgrades;
    // Opens the attendance calendar (set by the calendar when it registers).
    static std::function<void()> open_attendance;
    // What the purchase button opens (the shop, once it exists); nothing when unset.
    static std::function<void()> open_purchase;

private:
    Node* Find(const char* path) const { return node()->Find(path); }
    void Bind(const char* path, void (SceneGame::*handler)());
    void InitGameButtons();
    void UpdatePremium();
    void ShowBars(bool animate);
    void PetTouchBonus(Vec2 pointer);
    void SetScrolling(bool on);
    Pet* ThePet() const;

    std::vector<ScopedConnection> connections_;
    TimerId key_hint_ = 0;
    bool premium_shown_ = false;
};

void RegisterSceneGame();

}  // namespace wobble
