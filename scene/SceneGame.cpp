/*
 * Runs the pet's room: it wires buttons and popups to handlers, tracks two care values and shows
 * what the clear stage has unlocked. Awake completes the node tree, OnEnable resets the state and
 * connects events, and OnDisable disconnects them. state_game keeps activities apart: their
 * buttons act only at NONE and set their own state, and the finish and close events handled here
 * set it back. Care changes made here go through UpdateHungerClean, which clamps, moves the bars
 * and refreshes the premium badge. Callbacks into the scene hold a handle and resolve it when they
 * run, so a late one does nothing.
 */
#include "scene/SceneGame.h"

#include <algorithm>
#include <cmath>

#include "economy/EconomyLinks.h"
#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/GoldTimer.h"
#include "economy/StringUtil.h"
#include "economy/TimeSync.h"
#include "economy/UpgradeManager.h"
#include "fever/PopupFever.h"
#include "missions/MissionTracker.h"
#include "missions/PopupDailyQuest.h"
#include "missions/PopupRetention.h"
#include "missions/RedDotPulse.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/scene/Input.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/tween/NodeTimers.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "progression/CyclingRide.h"
#include "progression/EscapeButton.h"
#include "progression/EscapeSequence.h"
#include "progression/PopupKey.h"
#include "progression/ViewUpgrade.h"
#include "scene/AutoScroller.h"
#include "scene/BallGame.h"
#include "scene/CustomDataManager.h"
#include "scene/GameHud.h"
#include "scene/MovieClipObject.h"
#include "scene/Pet.h"
#include "scene/PopupCustom.h"
#include "scene/UIBar.h"
#include "scene/ViewPetCustom.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/HapticManager.h"
#include "services/LocalizingManager.h"
#include "services/PopupGift.h"
#include "services/NotificationManager.h"
#include "services/SoundManager.h"
#include "services/StartupServices.h"
#include "shell/BackManager.h"
#include "shell/GameSceneManager.h"
#include "shell/PopupManager.h"
#include "tutorial/AskBonusManager.h"
#include "tutorial/TutoriHand.h"
#include "tutorial/TutorialMarks.h"

namespace wobble {

// Hooks for other modules to fill; the calls in this code test them for null first.
// RegisterSceneGame gives an empty show_gold_effect a default, and an empty open_upgrades falls
// back to opening PopupUpgrade.
std::function<void(const SceneGame::GoldRewardFx&)> SceneGame::show_gold_effect;
std::function<void()> SceneGame::open_upgrades;
std::function<void()> SceneGame::open_attendance;
std::function<void()> SceneGame::open_purchase;

namespace {
// Points to the enabled scene and is null when none is, so callers of GetInstance must test the
// result.
SceneGame*& Current() {
    static SceneGame* current = nullptr;
    return current;
}

// Accepts null so that a Find result can be passed straight in; a node the layout lacks is
// skipped.
void Show(Node* n, bool visible) {
    if (n) n->SetActive(visible);
}
}  // namespace

SceneGame* SceneGame::GetInstance() {
    return Current();
}

// Looks the pet up on every call instead of caching it, and gives null when the node or its
// component is absent.
Pet* SceneGame::ThePet() const {
    Node* n = Find("scrollview/area/pet");
    return n ? n->GetComponent<Pet>() : nullptr;
}

void SceneGame::Awake() {
    // The parts of the room that behave, wherever the layout left them out.
    auto ensure = [this]<typename T>(const char* path, T*) -> T* {
        // A null path means the scene's own node. The pointer argument is there only so that T can
        // be deduced at the call.
        Node* n = path ? Find(path) : node();
        if (!n) return nullptr;
        T* c = n->GetComponent<T>();
        return c ? c : n->AddComponent<T>();
    };
    ensure("scrollview/area/ball", static_cast<BallObject*>(nullptr));
    ensure("scrollview/area/door", static_cast<DoorObject*>(nullptr));
    ensure("popup/pop_ball", static_cast<PopBall*>(nullptr));
    ensure("btns_bottom/btn_escape", static_cast<EscapeButton*>(nullptr));
    ensure(nullptr, static_cast<BallGame*>(nullptr));
    // Each step tests before it adds, so a layout that already has the rig, player or Pet keeps
    // its own. The rig and its parts come first, so they are in place when Pet is added.
    if (Node* pet = Find("scrollview/area/pet")) {
        if (!pet->Find("petCustom")) {
            if (auto rig = Templates::Instantiate("Prefabs/Pet/Pet")) {
                rig->SetName("petCustom");
                rig->position = {0, 0};
                rig->scale = {kPetScale, kPetScale};
                pet->AddChild(std::move(rig));
            }
        }
        if (Node* rig = pet->Find("petCustom")) {
            if (!rig->GetComponent<ClipPlayer>()) rig->AddComponent<ClipPlayer>()->SetClip("Anim/pet");
            // Each wardrobe part shows the chosen variant.
            const std::pair<const char*, CustomData::CustomType> parts[] = {
                {"body_root/head", CustomData::CustomType::Head},
                {"body_root/face/eye", CustomData::CustomType::Eye},
                {"body_root/body", CustomData::CustomType::Body},
                {"body_root/etc", CustomData::CustomType::Etc}};
            for (const auto& [path, type] : parts)
                if (Node* part = rig->Find(path)) ViewPetCustomPart::Ensure(*part, type);
        }
        if (!pet->GetComponent<Pet>()) {
            // With the pivot at the middle of the lower edge, the node's position is the point
            // where the pet stands.
            pet->size = {160, 180};
            pet->pivot = {0.5f, 0};
            pet->AddComponent<Pet>();
        }
    }
    GoldTimer::GetInstance();
    TimeSync::Init();
    if (Node* pet = Find("scrollview/area/pet")) {
        pet_pos_x = pet->position.x;
        pet_pos_y = pet->position.y;
    }
    // The key clip rests on frame 1 until a tap plays it from frame 2.
    if (Node* key = Find("scrollview/area/mc_key_ani"))
        if (auto* clip = key->GetComponent<MovieClipObject>()) clip->GoToAndStop(1, "default");
}

// Skips a missing node or button without complaint. The connection joins connections_, so clearing
// that list unhooks the handler.
void SceneGame::Bind(const char* path, void (SceneGame::*handler)()) {
    Node* n = Find(path);
    auto* b = n ? n->GetComponent<Button>() : nullptr;
    if (!b) return;
    connections_.emplace_back(b->onClick.Add([h = handle(), handler] {
        if (auto* s = Resolve<SceneGame>(h)) (s->*handler)();
    }));
}

void SceneGame::OnEnable() {
    Current() = this;
    // Both care values restart on every enable, and must be set before ShowBars draws them and
    // InitGameButtons tests them through IsPremium.
    hunger = clean = kCareStart;
    ShowBars(false);
    SetPetName(CustomDataManager::GetInstance().PetName());
    state_game = GameState::NONE;
    isEnableBack = true;
    CustomDataManager::GetInstance().LoadCustom();

    // Comes before InitGameButtons, so the buttons are laid out from the state as it is after the
    // mending.
    EscapeSequence::MendInterruptedStoryEscape();
    InitEvent();

    SoundManager::GetInstance().PlayBGM("sound_bgm_title", 0.3f, true);
    GameSceneManager::GetInstance().SetSceneName("game");
    NotificationManager::InitNotification();
    InitGameButtons();
    PopupGift::CheckResumed();
    NotificationManager::CheckResumed();  // a coupon or the calendar a tapped reminder left waiting
    links::MissionAdd(DailyQuestType::Login, 1);
}

void SceneGame::OnDisable() {
    TutoriHand::GetInstance().Remove();
    RemoveEvent();
    NodeTimers::Cancel(key_hint_);
    // Cleared only if it still points here: if another scene was enabled before this one went,
    // that scene's entry must survive.
    if (Current() == this) Current() = nullptr;
}

void SceneGame::InitEvent() {
    // Starting from an empty list keeps a second call from connecting each handler twice.
    connections_.clear();
    Bind("btns_bottom/btn_custom", &SceneGame::OnClickCustom);
    Bind("btns_bottom/btn_food", &SceneGame::OnClickFood);
    Bind("btns_bottom/btn_washing", &SceneGame::OnClickWashing);
    Bind("btns_bottom/btn_ball", &SceneGame::OnClickBall);
    Bind("btns_bottom/btn_cycling", &SceneGame::OnClickCycling);
    Bind("scrollview/area/mc_key_ani", &SceneGame::OnClickKeyAni);
    Bind("btns_bottom/btn_shop2", &SceneGame::OnClickShop2);
    Bind("btns_bottom/btn_key", &SceneGame::OnClickKey);
    Bind("btns_bottom/btn_more", &SceneGame::OnClickMore);
    // The NONE test sits in the lambda because this button leads to a hook and not to a member
    // handler; with the hook empty a click does nothing.
    if (Node* n = Find("btns_bottom/btn_purchase2"))
        if (auto* b = n->GetComponent<Button>())
            connections_.emplace_back(b->onClick.Add([h = handle()] {
                auto* s = Resolve<SceneGame>(h);
                if (s && s->state_game == GameState::NONE && open_purchase) open_purchase();
            }));
    Bind("UI/tf_name", &SceneGame::OnClickName);
    Bind("UI/ui_right/btn_mission", &SceneGame::OnClickMission);
    if (Node* n = Find("UI/ui_right/btn_attend"))
        if (auto* b = n->GetComponent<Button>())
            connections_.emplace_back(b->onClick.Add([h = handle()] {
                auto* s = Resolve<SceneGame>(h);
                if (s && s->state_game == GameState::NONE) PopupRetention::Create();
            }));
    const NodeHandle h = handle();
    // A mission change or the closing of either popup recomputes both dots, whichever of the two
    // it concerns.
    for (Event<>* e : {&MissionTracker::Changed, &PopupDailyQuest::OnCloseEvent, &PopupRetention::OnCloseEvent})
        connections_.emplace_back(e->Add([h] {
            if (auto* s = Resolve<SceneGame>(h)) s->RefreshRedDots();
        }));
    connections_.emplace_back(PopupCustom::OnClose.Add([h] {
        if (auto* s = Resolve<SceneGame>(h)) s->OnCloseCustom();
    }));
    if (Pet* pet = ThePet()) {
        connections_.emplace_back(pet->OnMotionFinish.Add([h](PetState st) {
            if (auto* s = Resolve<SceneGame>(h)) s->OnMotionFinish(static_cast<int>(st));
        }));
        connections_.emplace_back(pet->OnTouch.Add([h] {
            if (auto* s = Resolve<SceneGame>(h)) s->OnPetTouch(Input::Get().PointerPosition());
        }));
        // A plain callback slot, like PopupName::on_renamed below. Clearing connections_ does not
        // reach these two, so RemoveEvent sets them to null itself.
        pet->onGameUp = [h] {
            if (auto* s = Resolve<SceneGame>(h)) s->GameUp();
        };
    }
    connections_.emplace_back(WashObject::OnWashing.Add([h](bool right) {
        if (auto* s = Resolve<SceneGame>(h)) s->OnWashing(right);
    }));
    connections_.emplace_back(WashObject::OnWashingComplete.Add([h] {
        if (auto* s = Resolve<SceneGame>(h)) s->OnWashingComplete();
    }));
    connections_.emplace_back(PopupFever::OnComplete.Add([] { AskBonusManager::UpdateMsgTutoriDelay(1000); }));
    connections_.emplace_back(BallGame::OnFinish.Add([h] {
        if (auto* s = Resolve<SceneGame>(h)) s->OnBallGameFinish();
    }));
    connections_.emplace_back(BackManager::GetInstance().OnBackListEmpty.Add([h] {
        if (auto* s = Resolve<SceneGame>(h)) s->OnBackListEmpty();
    }));
    PopupName::on_renamed = [h](const std::string& name) {
        if (auto* s = Resolve<SceneGame>(h)) s->SetPetName(name);
    };
    // The events above report only later changes, so the dots are set once here.
    RefreshRedDots();
}

void SceneGame::RemoveEvent() {
    connections_.clear();
    PopupName::on_renamed = nullptr;
    if (Pet* pet = ThePet()) pet->onGameUp = nullptr;
}

// Sets the clear stage to 4 before the sequence starts; that is the first stage at which the key,
// attendance and mission buttons may show. PlayUserEscape passes true and leaves the stage alone
// here.
void SceneGame::PlayEscape() {
    GameData::SetIsClear(4);
    EscapeSequence::Start(*this, false);
}

void SceneGame::PlayUserEscape() {
    EscapeSequence::Start(*this, true);
}

void SceneGame::SetEndingPresentationHidden(bool hidden) {
    CyclingRide::SetEndingPresentationHidden(*this, hidden);
}

void SceneGame::InitGameButtons() {
    Show(Find("mc_tutori_999"), false);
    // Remembers the badge state at the start, so that the first UpdatePremium plays the badge
    // effect only if premium has been gained since.
    premium_shown_ = IsPremium();
    Show(Find("btns_bottom/mc_premium"), premium_shown_);
    SetOptionButtonsActive(true);
    SetAttendMissionActive(true);
    // Both purchase buttons start hidden and ApplyClearHud turns them on by stage, so this has to
    // run before it.
    Show(Find("btns_bottom/btn_purchase2"), false);
    Show(Find("UI/ui_right/btn_purchase_mini"), false);
    TutoriHand::Buttons buttons;
    buttons.custom = Find("btns_bottom/btn_custom");
    buttons.food = Find("btns_bottom/btn_food");
    buttons.washing = Find("btns_bottom/btn_washing");
    buttons.ball = Find("btns_bottom/btn_ball");
    buttons.cycling = Find("btns_bottom/btn_cycling");
    buttons.more = Find("btns_bottom/btn_more");
    buttons.shop2 = Find("btns_bottom/btn_shop2");
    buttons.escape = Find("btns_bottom/btn_escape");
    buttons.key = Find("btns_bottom/btn_key");
    buttons.purchase = Find("btns_bottom/btn_purchase2");
    buttons.gem = Find("btns_bottom/btn_purchase2/viewGem");
    // The hand manager gets the button nodes and a callback, so a button it unlocks appears with
    // the same effect as those unlocked here.
    TutoriHand::GetInstance().Init(buttons, [h = handle()](Node* button) {
        if (auto* s = Resolve<SceneGame>(h)) s->FxUnlock(button);
    });
    ApplyClearHud();
    if (Node* pile = Find("scrollview/area/mc_can_pile"))
        if (auto* clip = pile->GetComponent<MovieClipObject>()) GoldManager::GetInstance().SetCanPile(clip);
    PopupRetention::CheckResumed();
}

// Shows the HUD for the current clear stage. Stages 2 and 3 give the small purchase button and the
// key clip; stage 4 adds the key, shop and large purchase buttons and hides the escape button.
// Below stage 4 the shop and escape buttons are left as they are, since other steps unlock them.
void SceneGame::ApplyClearHud() {
    const int stage = GameData::IsClear();
    Show(Find("btns_bottom/btn_key"), stage > 3);
    Show(Find("UI/ui_right/btn_purchase_mini"), stage > 1);
    Show(Find("scrollview/area/mc_key_ani"), stage > 1);
    if (stage == 1) Show(Find("btns_bottom/btn_purchase2"), false);
    if (stage > 3) {
        Show(Find("btns_bottom/btn_shop2"), true);
        Show(Find("btns_bottom/btn_purchase2"), true);
        Show(Find("btns_bottom/btn_purchase2/viewGem"), true);
        Show(Find("UI/ui_right/btn_purchase_mini"), true);
        Show(Find("btns_bottom/btn_escape"), false);
    }
}

// True is a request, not a guarantee: the option button still needs stage 2, and the attendance
// and mission buttons below need stage 4. False hides them at any stage.
void SceneGame::SetOptionButtonsActive(bool active) {
    Show(Find("UI/ui_right/btn_option"), active && GameData::IsClear() > 1);
}

void SceneGame::SetAttendMissionActive(bool active) {
    const bool on = active && GameData::IsClear() > 3;
    Show(Find("UI/ui_right/btn_attend"), on);
    Show(Find("UI/ui_right/btn_mission"), on);
}

void SceneGame::RefreshRedDots() {
    Node* attend = Find("UI/ui_right/btn_attend/redDot");
    RedDotPulse::Ensure(attend);
    Show(attend, PopupRetention::CanClaimToday());
    Node* dot = Find("UI/ui_right/btn_mission/redDot");
    RedDotPulse::Ensure(dot);
    Show(dot, MissionTracker::HasClaimable());
}

void SceneGame::OnClickMission() {
    if (state_game != GameState::NONE) return;
    PopupDailyQuest::Create();
}

void SceneGame::SetPetName(const std::string& name) {
    Node* n = Find("UI/tf_name");
    if (!n) return;
    Text* t = n->GetComponent<Text>();
    // The text may sit on the node itself or on its tf_label child; the node's own one wins.
    if (!t)
        if (Node* label = n->Find("tf_label")) t = label->GetComponent<Text>();
    if (t) t->text = name;
}

// Both comparisons are strict and both must hold, so a value exactly at kPremiumAbove, or one high
// and one low value, gives no premium.
bool SceneGame::IsPremium() const {
    return GameData::IsClear() > 1 && hunger > kPremiumAbove && clean > kPremiumAbove;
}

void SceneGame::UpdatePremium() {
    const bool premium = IsPremium();
    Node* badge = Find("btns_bottom/mc_premium");
    // Acts only when premium flips, not on each care change. Both gaining and losing it call
    // UpdateSec, but only gaining it plays the effect.
    if (premium != premium_shown_) {
        premium_shown_ = premium;
        UpgradeManager::UpdateSec();
        if (premium && badge) Effect(badge, true);
    }
    // Needed outside the branch as well, because losing premium has to hide the badge.
    Show(badge, premium);
}

void SceneGame::ShowBars(bool animate) {
    for (auto [path, value] : {std::pair<const char*, float>{"UI/ui_state/bar_hunger", hunger},
                               std::pair<const char*, float>{"UI/ui_state/bar_clean", clean}}) {
        Node* n = Find(path);
        auto* bar = n ? n->GetComponent<UIBar>() : nullptr;
        if (!bar) continue;
        // The call without animation, made in OnEnable, gives each bar its range before it jumps
        // to the value. Animated calls pass only the value and rely on that range.
        if (!animate) {
            bar->Init(kCareMax);
            bar->SetValue(value);
        } else {
            bar->SetValueAnimated(value);
        }
    }
}

void SceneGame::UpdateHungerClean(float hunger_value, float clean_value) {
    hunger = std::clamp(hunger_value, 0.0f, kCareMax);
    clean = std::clamp(clean_value, 0.0f, kCareMax);
    ShowBars(true);
    UpdatePremium();
}

// The pet calls this through onGameUp. Each call costs 2 points of both values and stops at zero:
// hunger 1 becomes 0, not -1.
void SceneGame::GameUp() {
    UpdateHungerClean(std::max(hunger - 2, 0.0f), std::max(clean - 2, 0.0f));
}

void SceneGame::OnMotionFinish(int state) {
    // Ends what OnClickFood began: only the FOOD motion frees the state and adds 30 hunger points,
    // up to kCareMax. The other motions just refresh the tutorial message.
    if (static_cast<PetState>(state) == PetState::FOOD) {
        state_game = GameState::NONE;
        UpdateHungerClean(std::min(hunger + 30, kCareMax), clean);
    }
    AskBonusManager::UpdateMsgTutori();
}

void SceneGame::OnWashing(bool is_pet_direction_right) {
    Pet* pet = ThePet();
    if (pet) {
        pet->SetPetDirection(is_pet_direction_right);
        pet->SetState(PetState::WASHING);
    }
    // Scales with frame time, so washing speed does not depend on the frame rate: a delta of 0.02
    // adds 0.02 * 0.5 * 60 = 0.6 points.
    UpdateHungerClean(hunger, std::min(clean + Services::Loop().DeltaTime() * 0.5f * 60, kCareMax));
}

// Used in pairs: starting a wash or the ball game turns scrolling off, and the matching finish
// handler turns it on again.
void SceneGame::SetScrolling(bool on) {
    if (Node* sv = Find("scrollview"))
        if (auto* s = sv->GetComponent<ScrollView>()) s->SetEnabled(on);
}

void SceneGame::OnClickCustom() {
    if (state_game != GameState::NONE) return;
    state_game = GameState::CUSTOM;
    PopupCustom::Create();
    FirebaseAnalyticsManager::Log("game-custom");
    // The panel leaves the middle of the room in sight: the chick steps there to show its look.
    Pet* pet = ThePet();
    Node* area = Find("scrollview/area");
    if (pet && area && area->scale.x != 0) {
        // Solves position + x * scale = 0 for x, the room point at the middle of the view:
        // position -300 at scale 1.5 gives 200. The scale test above prevents a division by zero,
        // and the clamp below keeps the pet inside its district.
        const float centre = -area->position.x / area->scale.x;
        pet->WalkTo(std::clamp(centre, -pet->district, pet->district), nullptr);
    }
}

void SceneGame::OnClickFood() {
    if (state_game != GameState::NONE) return;
    // Stays FOOD until the pet reports the end of that motion, which is also when the hunger
    // points arrive. The quest below counts at the tap already.
    state_game = GameState::FOOD;
    if (Pet* pet = ThePet()) pet->SetState(PetState::FOOD);
    FirebaseAnalyticsManager::Log("game-food");
    links::MissionAdd(DailyQuestType::Food, 1);
}

void SceneGame::OnClickWashing() {
    if (state_game != GameState::NONE) return;
    state_game = GameState::WASHING;
    SetScrolling(false);
    Show(Find("scrollview/area/wash"), true);
    // OnWashingComplete stops this sound by the same name, so the two strings must match.
    SoundManager::GetInstance().PlaySFX("washing", 2.0f, true);
    FirebaseAnalyticsManager::Log("game-wasing");
}

void SceneGame::OnClickBall() {
    if (state_game != GameState::NONE) return;
    // Checked before the state is taken: with BALL set and no game to finish, the buttons that
    // wait for NONE would stay blocked.
    auto* game = node()->GetComponent<BallGame>();
    if (!game) return;
    state_game = GameState::BALL;
    SetScrolling(false);
    Node* sv = Find("scrollview");
    // The scroller is switched off before the tween below moves the room; OnBallGameFinish lets it
    // follow again.
    if (auto* scroller = sv ? sv->GetComponent<AutoScroller>() : nullptr) scroller->SetEnabled(false);
    if (Pet* pet = ThePet()) {
        pet->SetState(PetState::STAY);
        pet->StopCoroutine();
    }
    game->StartGame();
    if (Node* pop = Find("popup/pop_ball"))
        if (auto* panel = pop->GetComponent<PopBall>()) panel->Open();
    FirebaseAnalyticsManager::Log("game-ball");
    // The room scrolls so that the pet stands at the left.
    Node* area = Find("scrollview/area");
    Node* pet = Find("scrollview/area/pet");
    if (sv && area && pet) {
        const float scale = area->scale.x;
        // The room is centred on the view, so it can move half its extra width either way.
        const float limit = std::max(0.0f, (area->size.x * scale - sv->size.x) / 2);
        // Aims to put the pet 150 left of the view's centre, as far as the room's edges allow. For
        // a pet at 300 and scale 1 the aim is -450, but a room 1280 wide in a view of 720 has a
        // limit of 280, so it stops at -280. A room narrower than the view has limit 0 and stays
        // centred.
        const float target = std::clamp(-150 - pet->position.x * scale, -limit, limit);
        Tweens::MoveTo(area, {target, area->position.y}, 0.2f, Ease::OutQuad);
    }
}

void SceneGame::OnClickCycling() {
    // The tutorial popup is tried only at NONE, because the first test short-circuits; if it
    // opens, the ride does not start.
    if (state_game != GameState::NONE || TutoriHand::GetInstance().TryOpenTutoriPremium()) return;
    state_game = GameState::CYCLE;
    Pet* pet = ThePet();
    if (pet) {
        // The ride borrows the pet's WASHING state. No wash is counted for it, since the quest is
        // added in OnWashingComplete.
        pet->SetState(PetState::WASHING);
        pet->StopCoroutine();
    }
    FirebaseAnalyticsManager::Log("game-cicle", "isPremium", IsPremium() ? "true" : "false");
    CyclingRide::Start(*this);
}

void SceneGame::OnWashingComplete() {
    state_game = GameState::NONE;
    if (Pet* pet = ThePet()) pet->SetState(PetState::HAPPY);
    SetScrolling(true);
    SoundManager::GetInstance().Stop("washing");
    // Counted at the end of the wash, not at the tap as with food, so a wash that never completes
    // adds nothing.
    links::MissionAdd(DailyQuestType::Wash, 1);
    AskBonusManager::UpdateMsgTutori();
}

void SceneGame::OnBallGameFinish() {
    state_game = GameState::NONE;
    if (Pet* pet = ThePet()) pet->SetState(PetState::HAPPY);
    SetScrolling(true);
    Node* sv = Find("scrollview");
    if (auto* scroller = sv ? sv->GetComponent<AutoScroller>() : nullptr) scroller->ResumeFollow();
    AskBonusManager::UpdateMsgTutori();
}

void SceneGame::OnCloseCustom() {
    state_game = GameState::NONE;
    AskBonusManager::UpdateMsgTutoriDelay(200);
    if (Pet* pet = ThePet()) {
        pet->lockWalk = false;  // closed before it reached the middle: it wanders again
        pet->SetState(PetState::HAPPY);
    }
    // Mark 31 makes this a single step of the tutorial: the first close sets all five marks, swaps
    // the custom button for the shop button and logs it. Later closes skip the block.
    if (!TutorialMarks::Get(31)) {
        for (int mark : {31, 30, 32, 33, 34}) TutorialMarks::Set(mark);
        Show(Find("btns_bottom/btn_custom"), false);
        FirebaseAnalyticsManager::Log("game-timeRelease1");
        FxUnlock(Find("btns_bottom/btn_shop2"));
        // The ball button follows after a delay, so the two unlock effects do not start together,
        // and only if kBall1 has been bought. The button is looked up when the timer fires, not
        // now.
        if (UpgradeManager::GetLevel(UpgradeManager::kBall1) > 0)
            NodeTimers::After(handle(), 0.5, [h = handle()] {
                if (auto* s = Resolve<SceneGame>(h)) s->FxUnlock(s->Find("btns_bottom/btn_ball"));
            });
    }
}

void SceneGame::OnClickKeyAni() {
    if (Node* key = Find("scrollview/area/mc_key_ani"))
        if (auto* clip = key->GetComponent<MovieClipObject>()) clip->GoToAndPlay(2, "default");
    // There is no state test, so the key can be tapped during an activity; below stage 4 a tap
    // also shows a hint.
    if (GameData::IsClear() <= 3) {
        Show(Find("mc_tutori_999"), true);
        // Restarts the countdown on each tap. Otherwise a second tap at 1.5 would have its hint
        // hidden by the first timer at 2.0 instead of at 3.5.
        NodeTimers::Cancel(key_hint_);
        key_hint_ = NodeTimers::After(handle(), 2.0, [h = handle()] {
            if (auto* s = Resolve<SceneGame>(h)) Show(s->Find("mc_tutori_999"), false);
        });
    }
    SoundManager::GetInstance().PlaySFX("sound_key", 2.0f);
}

void SceneGame::OnClickKey() {
    if (state_game != GameState::NONE) return;
    TutoriHand::GetInstance().OnKeyDown();
    PopupKey::Create();
}

void SceneGame::OnClickShop2() {
    if (state_game != GameState::NONE) return;
    TutoriHand::GetInstance().RemoveTutori();
    if (open_upgrades) {
        open_upgrades();
    } else {
        PopupManager::GetInstance().Open("PopupUpgrade");
    }
    // The mark lets the first shop visit from stage 2 on be logged once; earlier visits neither
    // log nor set it.
    if (GameData::IsClear() >= 2 && !TutorialMarks::Get(kMarkShopSeen)) {
        TutorialMarks::Set(kMarkShopSeen);
        FirebaseAnalyticsManager::Log("ExclamShop");
    }
}

void SceneGame::OnClickMore() {
    if (state_game != GameState::NONE) return;
    TutoriHand::GetInstance().OnGiftDown();
    FirebaseAnalyticsManager::Log("game-gift");
    PopupGift::Create();
}

// Clears the HUD while the shop is open and brings it back afterwards. The tutorial hand's phase
// lock follows the same flag, so every open needs its close.
void SceneGame::SetShopHud(bool open) {
    GameHud* hud = node()->GetComponent<GameHud>();
    TutoriHand::GetInstance().SetPhaseLock(open);
    if (open) {
        for (const char* path :
             {"UI/ui_right/btn_option", "UI/ui_right/btn_attend", "UI/ui_right/btn_mission",
              "btns_bottom/btn_purchase2", "UI/ui_right/btn_purchase_mini"})
            Show(Find(path), false);
        if (hud) hud->SetOverlayHidden(true);
        return;
    }
    // No earlier visibility was saved: the buttons are worked out again from the clear stage, so a
    // stage gained in the meantime shows at once.
    ApplyClearHud();
    SetOptionButtonsActive(true);
    SetAttendMissionActive(true);
    if (hud) hud->SetOverlayHidden(false);
}

void SceneGame::OnClickName() {
    if (state_game != GameState::NONE) return;
    PopupName::Create();
}

// Runs when the back list has nothing left to close, and offers the exit popup unless isEnableBack
// has been switched off.
void SceneGame::OnBackListEmpty() {
    if (isEnableBack) PopupManager::GetInstance().Open("PopupExit");
}

// Recognises automatic tapping by its stillness. It counts taps that land less than 1 unit from
// the one before, and a larger move resets the count. The very first tap only records its point.
// Since the stored point moves along with accepted taps, a slow drift of 0.9 per tap still counts
// as still.
bool SceneGame::IsMacro(Vec2 p) {
    if (!hasMacroPoint) {
        hasMacroPoint = true;
        p_macro_x = p.x;
        p_macro_y = p.y;
        return false;
    }
    if (std::hypot(p.x - p_macro_x, p.y - p_macro_y) < 1.0f) {
        ++count_macro;
        // The threshold is drawn anew for each still tap: with r = 7, a tap is refused once the
        // count has reached kMacroBase + 8. A refused tap keeps the count, so repeated tapping
        // soon exceeds even the highest draw and stays refused until the pointer moves.
        const int r = static_cast<int>(Random::Range(0.0f, 20.0f));
        if (count_macro > static_cast<std::uint32_t>(kMacroBase + r)) return true;
    } else {
        count_macro = 0;
    }
    p_macro_x = p.x;
    p_macro_y = p.y;
    return false;
}

void SceneGame::OnPetTouch(Vec2 pointer) {
    // IsMacro must come last because it changes its counters; taps already refused for the stage
    // or a running activity are not counted.
    if (GameData::IsClear() == 1 || state_game != GameState::NONE || IsMacro(pointer)) return;
    if (Pet* pet = ThePet()) pet->SetState(PetState::HIT);
    SoundManager& sound = SoundManager::GetInstance();
    sound.PlaySFX("sound_hit", 0.3f);
    sound.PlaySFX("sound_hit" + std::to_string(Random::Range(1, 3)), 1.0f);
    sound.PlaySFX("sound_chick", 2.0f, false, true);
    PetTouchBonus(pointer);
    AskBonusManager::UpdateMsgTutoriDelay(500);
}

void SceneGame::PetTouchBonus(Vec2 pointer) {
    const double amount = UpgradeManager::GetTotalValue(UpgradeManager::kFamilyBall);
    // Written as a negated test so that NaN is refused along with zero and negative amounts and
    // cannot reach the wallet.
    if (!(amount > 0)) return;
    // The effect is optional and display only; the gold below is added whether or not the hook is
    // set.
    if (show_gold_effect) show_gold_effect(RewardAt(pointer, amount));
    GoldManager& wallet = GoldManager::GetInstance();
    wallet.SetGold(wallet.Gold() + amount);
    links::AchievementAdd(AchievementMetric::GoldEarned, amount);
    HapticManager::Play(HapticManager::Level::Small);
}

// Works out where a reward label starts, moving it off the ball game's panel. Being static, it
// finds the scene through GetInstance, and with no scene or no visible panel it returns the plain
// spot above the pointer.
SceneGame::GoldRewardFx SceneGame::RewardAt(Vec2 pointer, double amount, float label_scale, int cans) {
    GoldRewardFx fx{{pointer.x, pointer.y + kLabelAbovePointer}, pointer, amount, label_scale, cans};
    SceneGame* game = GetInstance();
    Node* panel = game ? game->Find("popup/pop_ball") : nullptr;
    if (!panel || !panel->ActiveInHierarchy()) return fx;
    // The label covers its box from where it starts to where its rise ends; the score stays readable.
    const float half = kRewardLabelHalfHeight * label_scale;
    const float bottom = panel->LocalToWorld(panel->RectMin()).y - kLabelPanelMargin;
    const float top = panel->LocalToWorld(panel->RectMin() + panel->size).y + kLabelPanelMargin;
    const float low = fx.label.y - half, high = fx.label.y + kRewardLabelRise + half;
    // Only heights are compared, so a label beside the panel moves too. It goes down until the end
    // of its rise meets the lower margin: with bottom 400, a rise of 100 and a half height of 30
    // it starts at 270, and its top ends at 270 + 100 + 30 = 400.
    if (high > bottom && low < top) fx.label.y = bottom - kRewardLabelRise - half;
    return fx;
}

// Falls back to a fixed point when the layout has no gold text, so callers need no test of their
// own.
Vec2 SceneGame::GetGoldHudPosition() const {
    Node* gold = Find("UI/ui_right/tf_gold");
    return gold ? gold->LocalToWorld({0, 0}) : Vec2{200, 500};
}

void SceneGame::Effect(Node* target, bool make_top) {
    if (!target) return;
    target->SetActive(true);
    // An older scale tween would go on writing the scale against the new one, so it is ended
    // before the target jumps to four times its size and shrinks back.
    Tweens::KillAll(target->Handle());
    target->scale = {4, 4};
    Tweens::ScaleTo(target, Vec2{1, 1}, 1.0f, Ease::InOutBack);
    if (make_top) target->SetAsLastSibling();
    SoundManager::GetInstance().PlaySFX("sound_grow", 1.0f);
}

void SceneGame::EffectButton(Node* button) {
    if (!button) return;
    Node* image = button->Find("image");
    // Scales the image child where there is one, leaving the button's own scale alone. It passes
    // false because the button, not the image, must rise above its siblings.
    Effect(image ? image : button, false);
    button->SetAsLastSibling();
}

void SceneGame::FxUnlock(Node* button) {
    if (!button) return;
    // Made active before UpdateBtnBG, so that call already finds the new button visible.
    button->SetActive(true);
    TutoriHand::GetInstance().UpdateBtnBG();
    EffectButton(button);
}

void SceneGame::PlayNotEnough() {
    auto fx = Templates::Instantiate("Prefabs/UI/fx_not_enough");
    if (!fx) return;
    Node* n = node()->AddChild(std::move(fx));
    n->position = {0, 80};
    if (Node* msg = n->Find("tf_msg"))
        if (auto* t = msg->GetComponent<Text>()) t->text = LocalizingManager::GetStr("fx_not_enough");
    // The message removes itself at the end of its rise from 80 to 180. The handle covers the case
    // that the scene took the node away first.
    Tweens::MoveTo(n, {0, 180}, 0.5f, Ease::InQuad).OnComplete([h = n->Handle()] {
        if (Node* gone = h.Get()) gone->Destroy();
    });
}

// Leads the player to where a quest is done. The activities are not started: the hand only points
// at their button and the player taps it. The shop and attendance hooks open directly, but only at
// NONE; Upgrade has that test inside OnClickShop2.
void SceneGame::GoTo(QuestDest dest) {
    const char* button = nullptr;
    switch (dest) {
        case QuestDest::Food:
            button = "btns_bottom/btn_food";
            break;
        case QuestDest::Wash:
            button = "btns_bottom/btn_washing";
            break;
        case QuestDest::Ball:
            button = "btns_bottom/btn_ball";
            break;
        case QuestDest::Cycle:
            button = "btns_bottom/btn_cycling";
            break;
        case QuestDest::Fever:
            button = "btns_bottom/btn_more";
            break;
        case QuestDest::Shop:
        case QuestDest::Attend: {
            if (state_game != GameState::NONE) return;
            const auto& open = dest == QuestDest::Shop ? open_purchase : open_attendance;
            if (open) open();
            return;
        }
        case QuestDest::Upgrade:
            OnClickShop2();  // with the lesson's hand put away, as the button does
            return;
        default:
            return;
    }
    TutoriHand::GetInstance().ShowGuide(Find(button));
}

namespace {
// "+amount" rising and fading where the reward was earned.
void RisingGoldLabel(const SceneGame::GoldRewardFx& reward) {
    SceneGame* game = SceneGame::GetInstance();
    if (!game) return;
    Node* fx = game->node()->CreateChild("fx_gold");
    // The reward's point is in world space while position is relative to the scene node, so it is
    // converted first, and the rise is then added in local units.
    const Vec2 local = game->node()->WorldToLocal(reward.label);
    fx->position = local;
    fx->size = {240, 60};
    fx->scale = {reward.label_scale, reward.label_scale};
    auto* t = fx->AddComponent<Text>();
    t->text = "+" + StringUtil::ParseMoney(reward.amount);
    t->style.size = 40;
    t->style.color = Color::FromHex("#FFC53D");
    t->style.outline = 3;
    t->style.outline_color = Color::FromHex("#5A3E2B");
    Tweens::MoveTo(fx, {local.x, local.y + SceneGame::kRewardLabelRise}, 0.8f, Ease::OutQuad)
        .OnComplete([h = fx->Handle()] {
            if (Node* gone = h.Get()) gone->Destroy();
        });
    // The end colour is #FFC53D again as fractions (197/255 is about 0.77, 61/255 about 0.24) with
    // alpha 0, so only the opacity changes. It lasts as long as the rise, whose end destroys the
    // node.
    Tweens::ColorTo(t, Color{1, 0.77f, 0.24f, 0}, 0.8f, Ease::InQuad);
}


// The upgrades button asks for a look once its next upgrade is affordable; its "new" badge pops in.
void Punch(const char* path, Vec2 from, float seconds) {
    SceneGame* game = SceneGame::GetInstance();
    Node* n = game ? game->node()->Find(path) : nullptr;
    // A hidden node is left untouched. Otherwise running tweens are ended and the scale starts
    // over, so repeated calls do not pile up: 1.3 shrinks back to 1, and 0.2 grows to it.
    if (!n || !n->ActiveInHierarchy()) return;
    Tweens::KillAll(n->Handle());
    n->scale = from;
    Tweens::ScaleTo(n, Vec2{1, 1}, seconds, Ease::OutBack);
}
}  // namespace

void RegisterSceneGame() {
    // Defaults go only into empty hooks, so a handler installed before this call keeps its place.
    if (!SceneGame::show_gold_effect) SceneGame::show_gold_effect = RisingGoldLabel;
    if (!ViewUpgrade::on_shop_attention)
        ViewUpgrade::on_shop_attention = [] { Punch("btns_bottom/btn_shop2/image", {1.3f, 1.3f}, 0.6f); };
    if (!ViewUpgrade::on_badge_pop)
        ViewUpgrade::on_badge_pop = [] { Punch("btns_bottom/btn_shop2/image/mc_new", {0.2f, 0.2f}, 0.35f); };
    // Templates create the component by this name. The scene entry below stores only a factory, so
    // the room is built when the scene is asked for, not here.
    Templates::RegisterComponent("SceneGame", [](Node& n, TemplateFields&) { n.AddComponent<SceneGame>(); });
    World::Get().RegisterScene("SceneGame", [] { return Templates::Instantiate("Prefabs/Scenes/Game"); });
}

}  // namespace wobble
