/*
 * Draws one upgrade row from the state of UpgradeManager and GoldManager and turns its two buttons
 * into purchases. While the row is live, a gold change rechecks the price button's colours and an
 * upgrade change redraws the row through Refresh. Two values steer the drawing: the upgrade type,
 * negative until Init, and btnEnabled, which SetListState clears for a preview row. The node
 * handles stay empty until LookUp has run, so Init, Refresh, SetListState and OnEnable call it
 * first. A click goes to UpgradeManager first, and missions, hints, sounds and the popup follow
 * from its answer.
 */
#include "progression/ViewUpgradeSlot.h"

#include <string>

#include <algorithm>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/StringUtil.h"
#include "economy/UpgradeManager.h"
#include "missions/MissionTracker.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/PopupUpgrade.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"
#include "tutorial/TutorialMarks.h"

namespace wobble {

// Values follow the field order face, lip, price, gain, coin. The white coin leaves the icon in
// its own colours.
const ViewUpgradeSlot::BuyLook ViewUpgradeSlot::kBuyAble{Color::FromHex("#7BD389"), Color::FromHex("#4FAE62"),
                                                         Color::FromHex("#3B2A1E"), Color::FromHex("#1F5C30"),
                                                         Color{1, 1, 1, 1}};
const ViewUpgradeSlot::BuyLook ViewUpgradeSlot::kBuyGreyed{
    Color::FromHex("#DCD5CC"), Color::FromHex("#B3AA9F"), Color::FromHex("#8C8177"),
    Color::FromHex("#8C8177"), Color{0.85f, 0.85f, 0.85f, 0.55f}};

namespace {
// Tutorial mark that ends the level-20 hint: Refresh asks for the hint while it is unset, and
// OnClickLv20 sets it after the first step taken.
constexpr int kMarkLv20Hint = 59;
// The level-20 button breathes while a free step waits, so it reads as something to tap.
constexpr float kLv20PulseScale = 1.08f, kLv20Pulse_sec = 0.6f;

// Resolves the handle anew at each use and gives nullptr when the node is gone or lacks the
// component. Callers test the result, so a template without some element loses that element and
// nothing else.
template <typename T>
T* Get(const NodeHandle& h) {
    Node* n = h.Get();
    return n ? n->GetComponent<T>() : nullptr;
}

void SetText(const NodeHandle& h, const std::string& text) {
    if (auto* t = Get<Text>(h)) t->text = text;
}

void SetShown(const NodeHandle& h, bool shown) {
    if (Node* n = h.Get()) n->SetActive(shown);
}

// Tints every picture in a subtree; white restores their own look (the alpha is kept).
void Tint(Node* n, float grey) {
    if (!n) return;
    if (auto* img = n->GetComponent<Image>()) img->color = {grey, grey, grey, img->color.a};
    for (std::size_t i = 0; i < n->ChildCount(); ++i) Tint(n->Child(i), grey);
}

// Colours an Image, a Text or both on the same node, so ApplyBuyLook can treat pictures and labels
// alike.
void SetColour(const NodeHandle& h, Color c) {
    if (auto* img = Get<Image>(h)) img->color = c;
    if (auto* t = Get<Text>(h)) t->style.color = c;
}

// Picks the localisation key by family. A type in neither the ball nor the sec list falls through
// to the "slotshop_q" wording, so a new family needs its own test here.
std::string ValueKey(int type) {
    if (UpgradeManager::Contains(UpgradeDefine::AR_TYPE_BALL(), type)) return "slotshop_ball";
    if (UpgradeManager::Contains(UpgradeDefine::AR_TYPE_SEC(), type)) return "slotshop_sec";
    return "slotshop_q";
}

// True when this type is the very step the first run waits for: progress 0 expects ball1, 1
// expects sec1, 2 expects quality1. A progress of 3 or more ends the test before the array is
// read.
bool IsFirstRunStep(int type) {
    const int a = UpgradeManager::GetProgress();
    static constexpr int kSteps[] = {UpgradeManager::kBall1, UpgradeManager::kSec1,
                                     UpgradeManager::kQuality1};
    return GameData::IsClear() <= 3 && a <= 2 && kSteps[a] == type;
}
}  // namespace

// Resolves the element paths once per row; later calls return at once. A path that is not found
// leaves an empty handle, which the helpers above skip, so a renamed template node shows up as an
// element that no longer updates. A missing slotShop2 alone is logged, as the other paths under it
// depend on it.
void ViewUpgradeSlot::LookUp() {
    if (looked_up_) return;
    looked_up_ = true;
    Node& r = *node();
    auto find = [&r](const char* path) {
        Node* n = r.Find(path);
        return n ? n->Handle() : NodeHandle{};
    };
    slot_root = find("slotShop2");
    tf_level = find("tf_level");
    tf_value = find("tf_value");
    btn = find("slotShop2/btn_upgrade2");
    btn_img = find("slotShop2/btn_upgrade2/btn_upgrade2_img_");
    btn_lip = find("slotShop2/btn_upgrade2/btn_upgrade2_lip");
    icon_coin = find("slotShop2/btn_upgrade2/group/icon_coin/image");
    tf_pay = find("slotShop2/btn_upgrade2/group/tf_pay");
    tf_value_up = find("slotShop2/btn_upgrade2/tf_value_up");
    bar = find("slotShop2/slotBarUpgrade");
    bar_fill = find("slotShop2/slotBarUpgrade/slotBarUpgrade_mc");
    star = find("slotShop2/slot_shop2_star");
    tf_num = find("slotShop2/slot_shop2_star/tf_num");
    btn_lv20 = find("slotShop2/btn_lv20");
    slotShop_img = find("slotShop2/slotShop_img");
    mc_lv20 = find("slotShop2/mc_lv20");
    mc_new = find("slotShop2/mc_new");
    mc_tutori_hand = find("slotShop2/mc_tutori_ball");
    img_lock = find("slotShop2/img_lock");
    tf_new = find("slotShop2/mc_new/tf_new");
    tf_lv20 = find("slotShop2/btn_lv20/img_tag/tf_label");
    tf_mult = find("slotShop2/mc_lv20/tf_mult");
    if (!slot_root.Get()) Log::Warn("upgrade", "row template has no slotShop2");
}

Node* ViewUpgradeSlot::SlotRoot() const {
    Node* n = slot_root.Get();
    return n ? n : node();
}

bool ViewUpgradeSlot::IsLv20Shown() const {
    Node* n = btn_lv20.Get();
    return n && n->ActiveSelf();
}

void ViewUpgradeSlot::Init(int t) {
    LookUp();
    type = t;
    // A row that is not visible skips the redraw here, because OnEnable calls Refresh when it is
    // shown.
    if (node()->ActiveInHierarchy()) Refresh();
}

void ViewUpgradeSlot::Refresh() {
    LookUp();
    // Before Init there is no upgrade to ask about, and OnEnable may well come first.
    if (type < 0) return;
    const int level = UpgradeManager::GetLevel(type);
    if (auto* img = Get<Image>(slotShop_img))
        img->sprite = "art/upgrades/upgrade_" + std::to_string(type) + ".svg";
    const double pay = UpgradeManager::GetPay(type, level);
    const double v = UpgradeManager::GetValue(type, level);
    // The gain label shows the difference between the next level's value and the current one: 12
    // now and 15 next reads "+3".
    const double v_next = UpgradeManager::GetValue(type, level + 1);
    SetText(tf_level, LocalizingManager::GetStr("upgrade_level", level));
    SetText(tf_new, LocalizingManager::GetStr("upgrade_new"));
    SetText(tf_lv20, LocalizingManager::GetStr("upgrade_level", 20));
    SetText(tf_pay, StringUtil::ParseMoney(pay));
    SetText(tf_value, LocalizingManager::GetStr(ValueKey(type), StringUtil::ParseMoney(v)));
    SetText(tf_value_up, "+" + StringUtil::ParseMoney(v_next - v));
    // The bar counts progress inside the current block of twenty levels. Level 47 gives 7 / 20 =
    // 0.35, and level 40 starts again at 0.
    if (auto* fill = Get<Image>(bar_fill)) fill->fill_amount = static_cast<float>(level % 20) / 20.0f;

    // A due level-20 step replaces the picture with its button.
    const int steps = UpgradeManager::GetLv20(type);
    // Integer division counts the level-20 steps earned so far. Level 47 has earned 2, so with 1
    // taken the button shows, and with 2 taken the picture returns until level 60.
    const bool lv20 = steps < level / 20;
    SetLv20Shown(lv20);
    SetShown(slotShop_img, !lv20);
    // The multiplier the steps taken so far give; none before the first.
    SetShown(mc_lv20, steps > 0 && !lv20);
    // Each step doubles the multiplier, so 3 steps show 8. The cap at 40 keeps the shift within
    // the 64-bit value.
    SetText(tf_mult, LocalizingManager::GetStr("upgrade_multiplier", 1LL << std::min(steps, 40)));
    if (lv20 && !TutorialMarks::Get(kMarkLv20Hint) && PopupUpgrade::on_tutorial)
        PopupUpgrade::on_tutorial("slot_lv20", btn_lv20.Get());

    // The star lights up once the first level is bought.
    if (auto* img = Get<Image>(star)) img->sprite = level > 0 ? "art/ui/star_on.svg" : "art/ui/star_off.svg";
    SetShown(tf_num, level > 0);
    RefreshAfford();
    // Runs last so that a preview row ends up locked and grey whatever the lines above have set.
    ApplyLockedVisual();
}

void ViewUpgradeSlot::RefreshAfford() {
    // A disabled row keeps the greyed look ApplyLockedVisual gave it, even when the wallet could
    // pay.
    if (!btnEnabled || type < 0) return;
    const bool able =
        GoldManager::GetInstance().CanPay(UpgradeManager::GetPay(type, UpgradeManager::GetLevel(type)));
    // Only the colours change. The button stays interactable, so a tap without enough gold still
    // reaches OnClickUpgrade and gets its shake and sound.
    ApplyBuyLook(able ? kBuyAble : kBuyGreyed);
}

void ViewUpgradeSlot::ApplyBuyLook(const BuyLook& look) {
    SetColour(btn_img, look.face);
    SetColour(btn_lip, look.lip);
    SetColour(tf_pay, look.price);
    SetColour(tf_value_up, look.gain);
    SetColour(icon_coin, look.coin);
}

// Switches between the normal row and the locked preview: level text and bar give way to the lock,
// the button stops taking taps and the picture darkens. An enabled row then gets its button
// colours from the wallet.
void ViewUpgradeSlot::ApplyLockedVisual() {
    SetShown(tf_level, btnEnabled);
    SetShown(bar, btnEnabled);
    SetShown(img_lock, !btnEnabled);
    if (auto* b = Get<Button>(btn)) b->interactable = btnEnabled;
    Tint(slotShop_img.Get(), btnEnabled ? 1.0f : kGreyPicture);
    if (btnEnabled)
        RefreshAfford();
    else
        ApplyBuyLook(kBuyGreyed);
}

void ViewUpgradeSlot::SetLv20Shown(bool shown) {
    Node* n = btn_lv20.Get();
    // Refresh calls this on every upgrade change, so an unchanged state must return here or the
    // pulse would start over each time.
    if (!n || n->ActiveSelf() == shown) return;
    n->SetActive(shown);
    // The pulse loops without end, so it has to be killed by hand. The scale is reset because the
    // kill can catch it between 1 and 1.08.
    Tweens::KillAll(n->Handle());
    n->scale = {1, 1};
    if (shown)
        Tweens::ScaleTo(n, kLv20PulseScale, kLv20Pulse_sec, Ease::InOutQuad).SetLoops(-1, LoopType::Yoyo);
}

void ViewUpgradeSlot::SetStarNum(int n) {
    LookUp();
    SetText(tf_num, std::to_string(n));
}

void ViewUpgradeSlot::SetListState(bool shown, bool enabled, bool isNew) {
    LookUp();
    // Stored before the node is shown, so that a Refresh coming from OnEnable already reads the
    // new state.
    btnEnabled = enabled;
    node()->SetActive(shown);
    SetShown(mc_new, isNew);
    // Needed even after SetActive, as a row that was already visible gets no new OnEnable to
    // redraw it.
    ApplyLockedVisual();
}

void ViewUpgradeSlot::SetTutoriHand(bool visible) {
    LookUp();
    if (!visible) {
        SetShown(mc_tutori_hand, false);
        return;
    }
    // The hand is created at most once while it lives: its handle is kept, and later calls just
    // show or hide that node.
    if (!mc_tutori_hand.Get() && slot_root.Get()) {
        // The hand comes from its own template when the row does not carry one.
        if (auto hand = Templates::Instantiate("Prefabs/UI/mc_tutori_ball")) {
            hand->SetName("mc_tutori_ball");
            // Half the root's size turns 460 from the left edge and 40 below the top edge into an
            // offset from the centre. A root of 600 by 160 gives (160, 40).
            hand->position = {460 - slot_root.Get()->size.x * 0.5f, -40 + slot_root.Get()->size.y * 0.5f};
            // The negative x scale mirrors the hand.
            hand->scale = {-0.5f, 0.5f};
            // The handle comes from the node AddChild returns, because the local pointer is empty
            // after the move.
            mc_tutori_hand = slot_root.Get()->AddChild(std::move(hand))->Handle();
        }
    }
    SetShown(mc_tutori_hand, true);
}

void ViewUpgradeSlot::PlayGrowEffect() {
    if (Node* pic = slotShop_img.Get()) {
        // The jump to 1.5 is immediate and only the way back is animated. OnDisable restores the
        // scale if the row is hidden midway.
        pic->scale = {1.5f, 1.5f};
        Tweens::ScaleTo(pic, 1.0f, 1.0f, Ease::InOutBack);
    }
    SoundManager::GetInstance().PlaySFX("sound_grow");
}

namespace {
// Shakes that are running, with where their display rests.
struct RunningShake {
    NodeHandle target;
    TweenHandle tween;
    float rest_x;
};
// One list for all rows, since ShakeX is static and needs to know whether its target is already
// shaking and where it rests.
std::vector<RunningShake>& Shakes() {
    static std::vector<RunningShake> shakes;
    return shakes;
}
}  // namespace

void ViewUpgradeSlot::ShakeX(Node* target) {
    if (!target) return;
    auto& shakes = Shakes();
    // Drops entries whose node is gone or whose tween has ended, so a position remembered from a
    // finished shake is not used again.
    std::erase_if(shakes, [](const RunningShake& r) { return !r.target.Alive() || !r.tween.IsActive(); });
    // A shake that starts while another runs on the same display first ends that one, so the display
    // always comes back to where it rests.
    float x0 = target->position.x;
    for (auto it = shakes.begin(); it != shakes.end(); ++it) {
        if (it->target != target->Handle()) continue;
        x0 = it->rest_x;
        it->tween.Kill();
        shakes.erase(it);
        break;
    }
    target->position.x = x0;
    // The offsets from rest run -10, +10, -8, +8 and so on down to -2, +2, 0. The first move is
    // made at once, then each step crosses to the other side by twice the shrinking p: +20, -18,
    // +16, ending with -2.
    int p = 10;
    target->position.x -= static_cast<float>(p);
    auto seq = Tweens::Sequence(target->Handle());
    for (int d = 1; p > 0; d = -d, --p) {
        const float step = 2.0f * static_cast<float>(p) * static_cast<float>(d);
        // Each step holds a handle instead of the pointer, as the node may be destroyed before its
        // turn comes.
        seq.AppendInterval(1.0f / 60).AppendCallback([h = target->Handle(), step] {
            if (Node* n = h.Get()) n->position.x += step;
        });
    }
    // Writes the rest position itself, so rounding in the added steps cannot leave the node
    // slightly off.
    seq.AppendCallback([h = target->Handle(), x0] {
        if (Node* n = h.Get()) n->position.x = x0;
    });
    shakes.push_back({target->Handle(), seq, x0});
}

void ViewUpgradeSlot::OnClickUpgrade() {
    if (type < 0 || !btnEnabled) return;
    // Has to be read before the purchase, because buying can move the progress on and the type
    // would no longer match its step.
    const bool tutorial_step = IsFirstRunStep(type);
    SoundManager& sound = SoundManager::GetInstance();
    // A refused purchase ends here, so missions, hints and the cash sound follow real purchases
    // only.
    if (!UpgradeManager::Upgrade(type)) {
        sound.PlaySFX("sound_cannot");
        ShakeX(slotShop_img.Get());
        if (PopupUpgrade::pop) PopupUpgrade::pop->PlayNotEnough();
        return;
    }
    MissionTracker::AddWeekly(WeeklyQuestType::Upgrade, 1);
    SetTutoriHand(false);
    if (PopupUpgrade::on_tutorial) PopupUpgrade::on_tutorial("remove", nullptr);
    sound.PlaySFX("sound_cash");
    // Read after the purchase, so level 1 means the first level was bought just now.
    if (UpgradeManager::GetLevel(type) == 1) {
        // The star lights up with a pop.
        if (Node* s = star.Get()) {
            // Ends a pop still running, so that two tweens do not pull at the star's scale.
            Tweens::KillAll(s->Handle());
            s->scale = {0.4f, 0.4f};
            Tweens::ScaleTo(s, 1.0f, 0.45f, Ease::OutBack);
        }
        NodeTimers::Cancel(starSoundTween);
        starSoundTween = NodeTimers::After(handle(), kStarSoundDelay_sec,
                                           [] { SoundManager::GetInstance().PlaySFX("sound_grow"); });
    }
    if (tutorial_step) {
        sound.PlaySFX("sound_healing");
        sound.PlaySFX("sound_applause");
    }
    if (PopupUpgrade::pop) PopupUpgrade::pop->PlayUpgradeComplete(*this);
}

void ViewUpgradeSlot::OnClickLv20() {
    // Nothing below happens unless UpgradeManager accepts the step, so the hint mark is not used
    // up by a tap that had no effect.
    if (type < 0 || !UpgradeManager::Upgrade20(type)) return;
    if (!TutorialMarks::Get(kMarkLv20Hint)) TutorialMarks::Set(kMarkLv20Hint);
    if (PopupUpgrade::on_tutorial) PopupUpgrade::on_tutorial("remove", nullptr);
    if (PopupUpgrade::open_lv20) PopupUpgrade::open_lv20(type);
}

void ViewUpgradeSlot::OnEnable() {
    LookUp();
    // Drops earlier connections first, so enabling twice cannot make one tap buy two levels.
    connections_.clear();
    // The callbacks carry a handle and resolve the row when they fire, so one that outlives the
    // row finds nothing and does nothing.
    const NodeHandle h = handle();
    if (auto* b = Get<Button>(btn))
        connections_.emplace_back(b->onClick.Add([h] {
            if (auto* self = Resolve<ViewUpgradeSlot>(h)) self->OnClickUpgrade();
        }));
    if (auto* b = Get<Button>(btn_lv20))
        connections_.emplace_back(b->onClick.Add([h] {
            if (auto* self = Resolve<ViewUpgradeSlot>(h)) self->OnClickLv20();
        }));
    connections_.emplace_back(GoldManager::GetInstance().OnChange.Add([h] {
        if (auto* self = Resolve<ViewUpgradeSlot>(h)) self->RefreshAfford();
    }));
    connections_.emplace_back(UpgradeManager::OnChange.Add([h] {
        if (auto* self = Resolve<ViewUpgradeSlot>(h)) self->Refresh();
    }));
    // Catches up with changes made while the row was hidden, when it had no connections to hear
    // them.
    Refresh();
}

void ViewUpgradeSlot::OnDisable() {
    connections_.clear();
    // Keeps the delayed star sound from playing after the row has been hidden.
    NodeTimers::Cancel(starSoundTween);
    starSoundTween = 0;
    if (Node* s = star.Get()) {
        // A killed tween leaves the scale wherever it was, so it is set back to 1 by hand here and
        // for the picture below.
        Tweens::KillAll(s->Handle());
        s->scale = {1, 1};
    }
    if (Node* pic = slotShop_img.Get()) {
        Tweens::KillAll(pic->Handle());
        pic->scale = {1, 1};
    }
}

}  // namespace wobble
