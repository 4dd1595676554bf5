/*
 * Leads a new player through the early stages with pointing hands, an upgrade hint and a dimming
 * overlay. Init stores the screen's buttons as handles and starts a repeating Tick, which reads
 * the stage, upgrade levels, gold and saved marks to pick a lesson. The home screen lessons write
 * their name to state, by which later Ticks see what is already up and delayed steps see that the
 * lesson has changed. Phases decide which buttons are shown. Popups and buttons report back
 * through the hook methods, and Remove takes the lessons down and unlocks the buttons.
 */
#include "tutorial/TutoriHand.h"

#include <algorithm>
#include <memory>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "fever/PopupFever.h"
#include "platform/Log.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "progression/PopupUpgrade.h"
#include "scene/BallGame.h"
#include "scene/GameHud.h"
#include "scene/SceneGame.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/PopupGift.h"
#include "shell/GameSceneManager.h"
#include "tutorial/PopupTutorialPremium.h"
#include "tutorial/TutorialMarks.h"

namespace wobble {

namespace {
// Kept apart from GetInstance so that timer callbacks can look for the manager without creating it
// again after DestroyInstance.
std::unique_ptr<TutoriHand>& Instance() {
    static std::unique_ptr<TutoriHand> instance;
    return instance;
}

void Show(const NodeHandle& h, bool on) {
    if (Node* n = h.Get()) n->SetActive(on);
}

// Stops the node's tweens before destroying it. The handle is emptied even when the node was
// already gone, so calling this twice does no harm.
void Kill(NodeHandle& h) {
    if (Node* n = h.Get()) {
        Tweens::KillAll(h);
        n->Destroy();
    }
    h = {};
}

Button* ButtonOf(const NodeHandle& h) {
    return Resolve<Button>(h);
}

void SetPressable(const NodeHandle& h, bool on) {
    if (Button* b = ButtonOf(h)) b->interactable = on;
}

// A hand from a template that takes no touches and draws above its siblings. Placed before it joins the
// scene, so that its pressing motion rests at this scale.
Node* MakeHand(Node* parent, const char* path, const char* name, Vec2 position = {0, 0}, Vec2 scale = {1, 1}) {
    if (!parent) return nullptr;
    auto built = Templates::Instantiate(path);
    if (!built) {
        Log::Warn("tutorial", std::string("no template ") + path);
        return nullptr;
    }
    built->SetName(name);
    built->position = position;
    built->scale = scale;
    std::vector<Image*> images;
    built->GetComponentsInChildren(images, true);
    for (Image* i : images) i->raycast_target = false;
    // The parent owns the hand from here on; the returned pointer is only borrowed, and callers
    // keep a handle.
    Node* n = parent->AddChild(std::move(built));
    n->SetAsLastSibling();
    return n;
}

// The dim covers the overlay but for the window "hole" centred on `at`: four bands around it.
void LayoutOverlay(Node& full, Vec2 at) {
    Node* hole = full.Find("hole");
    if (!hole) return;
    hole->position = at;
    // The overlay's origin is its centre. With a 400 x 600 overlay and a 100 x 80 hole at (50,
    // -100), left is 0, right 100, bottom -140 and top -60. The top band is then 400 x 360, the
    // bottom one 400 x 160, the left one 200 x 80 and the right one 100 x 80.
    const Vec2 half = full.size * 0.5f, h = hole->size * 0.5f;
    const float left = at.x - h.x, right = at.x + h.x, bottom = at.y - h.y, top = at.y + h.y;
    auto band = [&full](const char* name, float x0, float y0, float x1, float y1) {
        Node* n = full.Find(name);
        if (!n) return;
        // With the pivot in the lower left corner, position and size can be taken straight from
        // the band's two corners.
        n->pivot = {0, 0};
        n->position = {x0, y0};
        // A hole reaching past the edge would give a negative size: with half.x 200 and right 230
        // the width is -30, which becomes 0.
        n->size = {std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    };
    band("dim_top", -half.x, top, half.x, half.y);
    band("dim_bottom", -half.x, -half.y, half.x, bottom);
    band("dim_left", -half.x, bottom, left, top);
    band("dim_right", right, bottom, half.x, top);
}

bool Visible(const NodeHandle& h) {
    Node* n = h.Get();
    return n && n->ActiveInHierarchy();
}

// The popup pointer alone is not enough, as it may be set while the popup is hidden.
bool PopupUp(Component* c) {
    return c && c->node() && c->node()->ActiveInHierarchy();
}

// Where a point of `from` lies in `to`'s own coordinates.
Vec2 Between(const Node& from, Vec2 local, const Node& to) {
    return to.WorldToLocal(from.LocalToWorld(local));
}
}  // namespace

TutoriHand& TutoriHand::GetInstance() {
    auto& i = Instance();
    if (!i) i.reset(new TutoriHand());
    return *i;
}

void TutoriHand::DestroyInstance() {
    // The timer goes first, because its id is lost with the instance.
    if (Instance()) NodeTimers::Cancel(Instance()->tick_);
    Instance().reset();
}

// True while mark i is not yet set, so the lesson is still due, and !IsEnable(i) means it has been
// done. An index out of range counts as still due.
bool TutoriHand::IsEnable(int i) {
    if (i < 0 || i >= kMarkCount) return true;
    return !TutorialMarks::Get(i);
}

// Marks can only be set here, not cleared; consumed = false leaves the mark as it was.
void TutoriHand::SaveEnable(int i, bool consumed) {
    if (i < 0 || i >= kMarkCount || !consumed) return;
    TutorialMarks::Set(i);
}

Node* TutoriHand::Root() const {
    SceneGame* game = SceneGame::GetInstance();
    return game ? game->node() : nullptr;
}

// Can be called again when the screen hands over new buttons. A missing button becomes an empty
// handle, which the helpers skip.
void TutoriHand::Init(const Buttons& b, std::function<void(Node*)> effect_fn) {
    auto keep = [](Node* n) { return n ? n->Handle() : NodeHandle{}; };
    btn_custom = keep(b.custom);
    btn_food = keep(b.food);
    btn_washing = keep(b.washing);
    btn_ball = keep(b.ball);
    btn_cycling = keep(b.cycling);
    btn_more = keep(b.more);
    btn_shop2 = keep(b.shop2);
    btn_escape = keep(b.escape);
    btn_key = keep(b.key);
    btn_purchase = keep(b.purchase);
    viewGem = keep(b.gem);
    effect = std::move(effect_fn);
    // The "off" looks are the customise button's siblings.
    Node* bar = b.custom ? b.custom->Parent() : nullptr;
    auto off = [bar](const char* name) { return bar && bar->Find(name) ? bar->Find(name)->Handle() : NodeHandle{}; };
    btn_custom_bg = off("btn_custom_off");
    btn_food_bg = off("btn_food_off");
    btn_washing_bg = off("btn_washing_off");
    btn_ball_bg = off("btn_ball_off");
    btn_circle_bg = off("btn_cycling_off");
    btn_gift_bg = off("btn_more_off");
    // Forgetting the lesson lets the Tick below start it again on the new buttons.
    state.clear();
    TutorialMarks::Unload();  // read the marks afresh: a reset or another screen may have changed them
    // The repeating timer is already there, so one Tick now is enough.
    if (isRunning) {
        Tick();
        return;
    }
    // Must come before Tick, which returns at once while this is false.
    isRunning = true;
    Tick();
    NodeTimers::Cancel(tick_);
    tick_ = 0;
    if (Node* root = Root())
        tick_ = NodeTimers::Every(root->Handle(), kTick_sec, [] {
            if (Instance()) Instance()->Tick();
        });
}

// Ends the tutorial on this screen but leaves the saved marks alone. With isRunning false and
// state empty, steps still waiting in Later do nothing, and the buttons a lesson had locked can be
// pressed again.
void TutoriHand::Remove() {
    isRunning = false;
    state.clear();
    NodeTimers::Cancel(tick_);
    tick_ = 0;
    SetPressable(btn_shop2, true);
    SetBtnsMouseEnabled(true);
    custom_press_.Disconnect();
    overlay_press_.Disconnect();
    RemoveTutori();
    RemoveTutoriFull();
    RemoveTutoriShop();
    RemoveGuide();
    Kill(mc_tutori_upgrade);
    if (Node* n = tutori_ball.Get()) {
        Tweens::KillAll(tutori_ball);
        n->Destroy();
    }
    tutori_ball = {};
    PopupTutorialPremium::CloseIfOpen();
    tutoriPremiumLock = false;
    lockPhase = false;
}

// Gives the handle for 0 to 9 and nullptr outside that range. SetBtnsMouseEnabled dereferences the
// result unchecked, so its loop bound has to match this list.
NodeHandle* TutoriHand::AllButtons(int i) {
    NodeHandle* all[] = {&btn_custom, &btn_food,   &btn_washing, &btn_ball, &btn_cycling,
                         &btn_more,   &btn_shop2, &btn_escape,  &btn_key,  &btn_purchase};
    return i >= 0 && i < 10 ? all[i] : nullptr;
}

void TutoriHand::SetBtnsMouseEnabled(bool on) {
    for (int i = 0; i < 10; ++i) SetPressable(*AllButtons(i), on);
}

// Row phase - 1 of the table says which buttons show: phase 3 leaves the ball and the upgrades,
// phase 4 adds customise, food, washing and cycling, and phase 5 shows all nine. A phase outside 1
// to 5 changes no button, and while lockPhase is set the call does nothing.
void TutoriHand::ApplyPhase(int phase) {
    if (lockPhase) return;
    phase_ = phase;
    // customise, food, washing, ball, cycling, gift, upgrades, escape, purchase; the key is never touched.
    static constexpr bool kOn[5][9] = {{false, false, false, false, false, false, false, false, false},
                                       {false, false, false, false, false, false, true, false, false},
                                       {false, false, false, true, false, false, true, false, false},
                                       {true, true, true, true, true, false, true, false, false},
                                       {true, true, true, true, true, true, true, true, true}};
    if (phase < 1 || phase > 5) return;
    const NodeHandle* buttons[9] = {&btn_custom, &btn_food,  &btn_washing, &btn_ball,    &btn_cycling,
                                    &btn_more,   &btn_shop2, &btn_escape,  &btn_purchase};
    for (int i = 0; i < 9; ++i) Show(*buttons[i], kOn[phase - 1][i]);
    // The gem view is only ever switched on here, since no lower phase hides it.
    if (phase == 5) Show(viewGem, true);
}

void TutoriHand::UpdateBtnBG() {
    const std::pair<NodeHandle*, NodeHandle*> pairs[] = {{&btn_custom_bg, &btn_custom},   {&btn_food_bg, &btn_food},
                                                         {&btn_washing_bg, &btn_washing}, {&btn_ball_bg, &btn_ball},
                                                         {&btn_circle_bg, &btn_cycling},  {&btn_gift_bg, &btn_more}};
    for (auto [bg, button] : pairs) {
        Node* b = button->Get();
        // Looks at the button's own flag, so hiding a parent does not make the off looks appear.
        // Without a button its off look is hidden as well.
        Show(*bg, b && !b->ActiveSelf());
    }
}

bool TutoriHand::HomeBlocked() const {
    SceneGame* game = SceneGame::GetInstance();
    if (game && game->State() == GameState::BALL) return true;
    return PopupUp(PopupUpgrade::pop) || PopupUp(PopupGift::pop) || PopupUp(PopupFever::pop);
}

// Counts as hidden when there is no HUD or no gold text, or when the text has moved right to its
// parked place. TutoriUpgrade and OnShopClosed wait for it to be back.
bool TutoriHand::GoldHidden() const {
    Node* root = Root();
    if (!root || !root->GetComponent<GameHud>()) return true;
    Node* gold = root->Find("UI/ui_right/tf_gold");
    return !gold || gold->position.x >= GameHud::kParkedGoldX;
}

// Runs fn after the delay only if the tutorial still runs and the named lesson is still the
// current one. The timer belongs to the game screen, so without a screen nothing is scheduled.
void TutoriHand::Later(double delay_sec, const std::string& lesson, std::function<void()> fn) {
    Node* root = Root();
    if (!root) return;
    NodeTimers::After(root->Handle(), delay_sec, [lesson, fn = std::move(fn)] {
        TutoriHand* self = Instance().get();
        if (self && self->isRunning && self->state == lesson) fn();
    });
}

// Picks the lesson from the saved stage. Stage 1 goes from customising over the first upgrades to
// earning gold, stage 2 covers cycling, fever and escape, and from stage 4 on only the key lesson
// is left. Stage 3 has no branch and only refreshes the off looks. It runs again and again, so
// what it calls must cope with a lesson that is already up.
void TutoriHand::Tick() {
    if (!isRunning) return;
    if (GameSceneManager::GetInstance().GetSceneName() == "title" || !Root()) {
        Remove();
        return;
    }
    const int s = GameData::IsClear();
    const int ball1 = UpgradeManager::GetLevel(UpgradeManager::kBall1);
    const int sec1 = UpgradeManager::GetLevel(UpgradeManager::kSec1);
    const int quality1 = UpgradeManager::GetLevel(UpgradeManager::kQuality1);
    const double gold = GoldManager::GetInstance().Gold();
    if (s >= 4) {
        // The key lesson is the last one: once its mark is set, the whole tutorial is taken down.
        if (!IsEnable(kMarkKeyDone)) {
            Remove();
            return;
        }
        if (s == 5) InitTutoriKey();
    } else if (s == 2) {
        if (!IsEnable(kMarkPremiumCan)) {
            if (PopupFever::GetNeedTime() <= 0) {
                FeverTutori();
                // During a fever FeverTutori returns at once, so an upgrade lesson already begun
                // is carried on here.
                if (GameData::TimeFever() > 0 && state == "tutoriUpgrade") TutoriUpgrade();
            } else if (gold < UpgradeManager::GetPay(UpgradeManager::kKey, 0)) {
                // The slot mark is set, so the hand points at cycling; until then the upgrade hint
                // is shown.
                if (!IsEnable(kMarkLv20Slot))
                    CycleTutori();
                else
                    TutoriUpgrade();
            } else {
                Tutori999();
            }
            ApplyPhase(5);
        } else {
            CycleTutori();
            ApplyPhase(4);
        }
    } else if (s == 1) {
        if (IsEnable(kMarkCustomised)) {
            TutoriCustom();
        } else if (ball1 == 0) {
            TutoriUpgradeFull();
        } else if (sec1 > 0 && quality1 > 0) {
            // Both first upgrades are bought, so stage 1 ends. Phase 3 stays for the moment, and
            // the stage 2 branch of a later Tick raises it to 4 or 5.
            if (state == "tutoriUpgrade" || state == "tutoriBallGuid") {
                RemoveTutori();
                RemoveTutoriFull();
                // TutoriBallGuid had locked this button, and nothing else on this path would
                // unlock it.
                SetPressable(btn_shop2, true);
                state.clear();
            }
            GameData::SetIsClear(2);
            ApplyPhase(3);
        } else {
            // The two upgrades come in a fixed order, kSec1 before kQuality1, each at its level 0
            // price.
            const int next = sec1 == 0 ? UpgradeManager::kSec1 : UpgradeManager::kQuality1;
            if (gold >= UpgradeManager::GetPay(next, 0)) {
                TutoriUpgrade();
                // Tells TutoriBall whether to show its hand: off while the player can already pay,
                // on while gold has to be earned with the ball.
                enable = false;
            } else {
                TutoriBallGuid();
                enable = true;
            }
            ApplyPhase(3);
        }
    }
    // Last, because the phases above may have shown or hidden buttons.
    UpdateBtnBG();
}

// ---- lessons ----

void TutoriHand::TutoriCustom() {
    // Tick calls this over and over while the mark is unset; the state check lets only the first
    // call through.
    if (state == "tutoriCustom") return;
    RemoveTutori();
    state = "tutoriCustom";
    ApplyPhase(1);
    // After one second the effect plays and the hand is made but kept hidden; it appears another
    // second later, unless a press has removed it by then.
    Later(1.0, state, [] {
        TutoriHand& self = GetInstance();
        Node* custom = self.btn_custom.Get();
        if (self.effect && custom) self.effect(custom);
        self.UpdateBtnBG();
        Node* hand = self.SpawnBarHand(custom, {6, 14}, {0.55f, -0.55f});
        if (hand) hand->SetActive(false);
        self.custom_press_.Disconnect();
        if (Button* b = ButtonOf(self.btn_custom))
            self.custom_press_ = b->onClick.Add([] {
                TutoriHand& me = GetInstance();
                if (me.state != "tutoriCustom") return;
                // The state is left as it is, so Tick does not bring the hand back before the
                // customised mark is set.
                me.RemoveTutori();
                me.custom_press_.Disconnect();
            });
        self.Later(1.0, self.state, [] {
            TutoriHand& me = GetInstance();
            if (Node* h = me.tutori.Get()) {
                h->SetActive(true);
                h->SetAsLastSibling();
            }
        });
    });
}

void TutoriHand::TutoriUpgradeFull() {
    if (state == "tutoriUpgradeFull") return;
    RemoveTutori();
    state = "tutoriUpgradeFull";
    ApplyPhase(2);
    Later(0.5, state, [] { GetInstance().ShowUpgrade(); });
}

void TutoriHand::TutoriUpgrade() {
    // An upgrade lesson whose hint has been hidden passes this check, so a later Tick shows the
    // hint again.
    if (HomeBlocked() || GoldHidden() || (state == "tutoriUpgrade" && Visible(mc_tutori_upgrade))) return;
    RemoveTutori();
    RemoveTutoriFull();
    // Undoes the lock that TutoriBallGuid may have left on the upgrades button.
    SetPressable(btn_shop2, true);
    state = "tutoriUpgrade";
    ShowUpgrade();
}

// Sends the player to the ball game when gold is short. The overlay catches the tap wherever it
// lands and starts the game itself, and the upgrades button is locked until then.
void TutoriHand::TutoriBallGuid() {
    SceneGame* game = SceneGame::GetInstance();
    if ((game && game->State() == GameState::BALL) || PopupUp(PopupUpgrade::pop) || state == "tutoriBallGuid")
        return;
    RemoveTutori();
    state = "tutoriBallGuid";
    Node* root = Root();
    Node* ball = btn_ball.Get();
    if (!root) return;
    RemoveTutoriFull();
    Node* full = MakeHand(root, kOverlay, "mc_tutori_full");
    if (full) {
        tutori_full = full->Handle();
        full->stretch = true;
        // The whole overlay takes the tap: the dim around the ball button and its cut-out alike.
        if (auto* img = full->GetComponent<Image>()) img->raycast_target = true;
        Button* press = full->GetComponent<Button>();
        if (!press) press = full->AddComponent<Button>();
        press->animate = false;
        overlay_press_ = press->onClick.Add([] {
            TutoriHand& self = GetInstance();
            self.overlay_press_.Disconnect();
            // Everything is cleared away before the ball game starts, so no overlay or locked
            // button is carried into it. The state stays, which keeps Tick from building the
            // overlay again.
            SetPressable(self.btn_shop2, true);
            self.RemoveTutoriFull();
            self.RemoveTutori();
            if (SceneGame* g = SceneGame::GetInstance()) g->OnClickBall();
        });
        // LayoutOverlay measures the bands from this size, so it has to be set first.
        full->size = root->size;
        if (ball) LayoutOverlay(*full, Between(*ball, {0, 0}, *full));
    }
    SetPressable(btn_shop2, false);
    if (ball) {
        // The hand hangs on the screen and not on the bar, so the point beside the ball button is
        // converted to the screen's coordinates. The negative y scale flips the hand.
        if (Node* hand = MakeHand(root, kGuideHand, "mc_tutori_ball_guid", Between(*ball, {6, 14}, *root),
                                  {0.55f, -0.55f}))
            tutori = hand->Handle();
    }
}

void TutoriHand::CycleTutori() {
    if (HomeBlocked() || state == "cycleTutori") return;
    RemoveTutori();
    state = "cycleTutori";
    SpawnBarHand(btn_cycling.Get(), {-6, 14}, {-0.6f, -0.6f});
}

void TutoriHand::FeverTutori() {
    if (GameData::TimeFever() > 0 || state == "feverTutori") return;
    RemoveTutori();
    state = "feverTutori";
    ApplyPhase(5);
    SpawnBarHand(btn_more.Get(), {6, 14}, {0.5f, -0.5f});
}

void TutoriHand::Tutori999() {
    // In Tick this runs before ApplyPhase(5) shows the escape button. If the button is still
    // hidden, state is not touched and a later Tick tries again.
    if (!Visible(btn_escape) || HomeBlocked() || state == "tutori999") return;
    RemoveTutori();
    state = "tutori999";
    SpawnBarHand(btn_escape.Get(), {6, 14}, {0.5f, -0.5f});
}

void TutoriHand::InitTutoriKey() {
    SceneGame* game = SceneGame::GetInstance();
    if (!game || game->State() != GameState::NONE || state == "tutoriKey" || !IsEnable(kMarkKeyDone)) return;
    RemoveTutori();
    state = "tutoriKey";
    SpawnBarHand(btn_key.Get(), {6, 14}, {0.6f, -0.6f});
    // A second mark, apart from kMarkKeyDone, so the event is logged once even if the hand is
    // shown again on later visits.
    if (IsEnable(kMarkKeyShown)) {
        SaveEnable(kMarkKeyShown);
        FirebaseAnalyticsManager::Log("tutoriKey");
    }
}

// Shows the one upgrade hint, which is made on first use and then hidden and shown again instead
// of being rebuilt. It follows the customise button's bar if that has changed.
void TutoriHand::ShowUpgrade() {
    Node* shop = btn_shop2.Get();
    Node* bar = btn_custom.Get() ? btn_custom.Get()->Parent() : (shop ? shop->Parent() : nullptr);
    if (!bar) return;
    Node* hint = mc_tutori_upgrade.Get();
    if (!hint) {
        hint = MakeHand(bar, kUpgradeHint, "mc_tutori_upgrade");
        if (!hint) return;
        mc_tutori_upgrade = hint->Handle();
    } else if (hint->Parent() != bar) {
        hint->SetParent(bar);
    }
    // The hint's own pieces are laid out around its centre, which sits on the upgrades button.
    hint->position = shop ? shop->position : Vec2{0, 0};
    hint->SetActive(false);  // restart its motion
    hint->SetActive(true);
    hint->SetAsLastSibling();
}

// Makes the hand a sibling of the target, so the offset is in the parent's units: a button at
// (100, 0) with offset (6, 14) puts the hand at (106, 14). It overwrites the tutori handle, so
// callers run RemoveTutori beforehand.
Node* TutoriHand::SpawnBarHand(Node* target, Vec2 offset, Vec2 scale) {
    if (!target || !target->Parent()) return nullptr;
    Node* hand = MakeHand(target->Parent(), kHand, "mc_tutori_ball", target->position + offset, scale);
    if (!hand) return nullptr;
    tutori = hand->Handle();
    return hand;
}

// ---- hooks ----

void TutoriHand::RemoveTutori() {
    Show(mc_tutori_upgrade, false);
    Kill(tutori);
}

void TutoriHand::RemoveTutoriFull() {
    overlay_press_.Disconnect();
    Kill(tutori_full);
}

void TutoriHand::RemoveTutoriShop() {
    Kill(tutori_shop);
}

void TutoriHand::SpawnShopHand(Node* target, Vec2 position, Vec2 scale) {
    if (!target) return;
    if (Node* old = tutori_shop.Get(); old && old->Parent() == target) {
        const Vec2 dp = old->position - position, ds = old->scale - scale;
        // The same hand asked for again, less than 0.00001 off in place and scale, is kept so that
        // its motion does not restart.
        if (dp.x * dp.x + dp.y * dp.y < 1e-10f && ds.x * ds.x + ds.y * ds.y < 1e-10f) {
            old->SetAsLastSibling();
            return;
        }
    }
    RemoveTutoriShop();
    Node* hand = MakeHand(target, kHand, "mc_tutori_shop", position, scale);
    if (!hand) return;
    tutori_shop = hand->Handle();
}

void TutoriHand::SlotTutori(Node* slot) {
    // On the row's price button, from the row's top-left corner as its own first hand is.
    if (!slot) return;
    // 460 to the right of the row's left edge and 40 below its top. With RectMin at (-300, -50)
    // and a height of 100 this gives (160, 10).
    SpawnShopHand(slot, {slot->RectMin().x + 460, slot->RectMin().y + slot->size.y - 40}, {-0.5f, 0.5f});
}

void TutoriHand::SlotTutoriLv20(Node* slot) {
    SpawnShopHand(slot, {10, -10}, {0.5f, 0.5f});
}

void TutoriHand::ShopCloseTutori(Node* target) {
    SpawnShopHand(target, {-10, -10}, {-0.5f, 0.5f});
}

void TutoriHand::OnShopClosed() {
    SceneGame* game = SceneGame::GetInstance();
    if (!isRunning || state != "tutoriUpgrade") return;
    // HomeBlocked is not used because it would also count PopupUpgrade, the popup that reports its
    // closing here.
    if ((game && game->State() == GameState::BALL) || PopupUp(PopupGift::pop) || PopupUp(PopupFever::pop) ||
        GoldHidden())
        return;
    ShowUpgrade();
}

void TutoriHand::PlayEffectBall() {
    if (effect && btn_ball.Get()) effect(btn_ball.Get());
}

void TutoriHand::PlayEffectCycle() {
    if (effect && btn_cycling.Get()) effect(btn_cycling.Get());
}

// True means the lesson has opened and will start the ride itself, so the caller should not start
// it now. The lock set below lasts until Remove, so when the lesson presses cycling this returns
// false and the ride can go ahead.
bool TutoriHand::TryOpenTutoriPremium() {
    // The lesson belongs to stage 2 (the first premium can is only counted up to stage 3).
    if (!IsEnable(kMarkPremiumCan) || tutoriPremiumLock || PopupUp(PopupUpgrade::pop) || GameData::IsClear() != 2)
        return false;
    if (!PopupTutorialPremium::Create()) return false;  // without the lesson the ride goes ahead
    Log::Info("tutorial", "the premium lesson opens before the first premium ride");
    tutoriPremiumLock = true;
    RemoveTutori();
    Show(btn_more, false);
    return true;
}

void TutoriHand::ClickCycling() {
    if (SceneGame* game = SceneGame::GetInstance()) game->OnClickCycling();
}

void TutoriHand::OnGiftDown() {
    // Only the hand goes; state keeps its name, so the next Tick does not put the hand back at
    // once.
    if (state == "feverTutori") RemoveTutori();
}

void TutoriHand::OnEscapeDown() {
    if (state == "tutori999") RemoveTutori();
}

void TutoriHand::OnKeyDown() {
    if (state != "tutoriKey") return;
    RemoveTutori();
    // With this mark set, the next Tick from stage 4 on removes the whole tutorial.
    SaveEnable(kMarkKeyDone);
}

// Shown only until kMarkBall is set and only while Tick has found that gold is needed. A hand left
// from an earlier call is replaced.
void TutoriHand::TutoriBall() {
    if (!IsEnable(kMarkBall) || !enable) return;
    Node* root = Root();
    if (!root) return;
    if (Node* old = tutori_ball.Get()) {
        Tweens::KillAll(tutori_ball);
        old->Destroy();
    }
    // A holder moves in; the hand inside it keeps tapping.
    Node* holder = root->CreateChild("tutori_ball");
    holder->position = {80, 68};
    holder->scale = {1.5f, 1.5f};
    if (!MakeHand(holder, kHand, "mc_tutori_ball")) {
        holder->Destroy();
        return;
    }
    tutori_ball = holder->Handle();
    // The holder rises 50 units from y 68 to 118 while it shrinks from 1.5 to normal size, both
    // within 0.3 s.
    Tweens::MoveTo(holder, {80, 118}, 0.3f, Ease::OutQuad);
    Tweens::ScaleTo(holder, Vec2{1, 1}, 0.3f, Ease::OutQuad);
    holder->SetAsLastSibling();
}

void TutoriHand::RemoveTutoriBall() {
    // The lesson counts as learnt only when the score has reached kBallLessonScore; below that the
    // hand may come back in a later game.
    if (IsEnable(kMarkBall) && BallGame::score >= kBallLessonScore) SaveEnable(kMarkBall);
    if (Node* n = tutori_ball.Get()) {
        Tweens::KillAll(tutori_ball);
        n->Destroy();
    }
    tutori_ball = {};
}

// Points at one button for a while. The guide ends with a press on that button or after
// kGuideShow_sec, whichever is first, and a new guide replaces the old one.
void TutoriHand::ShowGuide(Node* button) {
    RemoveGuide();
    if (!button || !button->ActiveInHierarchy()) return;
    guideTarget = button->Handle();
    if (auto* b = button->GetComponent<Button>())
        guide_press_ = b->onClick.Add([] { GetInstance().RemoveGuide(); });
    // From above: the bar's buttons sit at the bottom edge of the screen.
    Node* hand = MakeHand(button, kHand, "mc_tutori_guide", {15, 15}, {0.5f, -0.5f});
    if (!hand) return;
    guide = hand->Handle();
    guideTimer = NodeTimers::After(
        hand->Handle(), kGuideShow_sec, [] { GetInstance().RemoveGuide(); }, TimeKind::Unscaled);
}

// Both endings lead here, so the timer and the press connection are dropped together and neither
// can act on a later guide.
void TutoriHand::RemoveGuide() {
    NodeTimers::Cancel(guideTimer);
    guideTimer = 0;
    guide_press_.Disconnect();
    guideTarget = {};
    Kill(guide);
}

// Turns the upgrade popup's words into calls. Only "slot", "slot_lv20" and "close" use target, and
// an unknown word is ignored.
void TutoriHand::OnUpgradeTutorial(const std::string& what, Node* target) {
    if (what == "slot") {
        SlotTutori(target);
    } else if (what == "slot_lv20") {
        SlotTutoriLv20(target);
    } else if (what == "close") {
        ShopCloseTutori(target);
    } else if (what == "remove") {
        RemoveTutoriShop();
    } else if (what == "ball_fx") {
        PlayEffectBall();
    } else if (what == "cycle_fx") {
        PlayEffectCycle();
    } else if (what == "shop_closed") {
        OnShopClosed();
    }
}

// Connects the upgrade popup to the tutorial. The manager is looked up at each call and not
// captured, so the link still works after DestroyInstance, though such a call creates a new
// manager.
void TutoriHand::InstallLinks() {
    PopupUpgrade::on_tutorial = [](const std::string& what, Node* target) {
        GetInstance().OnUpgradeTutorial(what, target);
    };
}

}  // namespace wobble
