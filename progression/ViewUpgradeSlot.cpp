#include "progression/ViewUpgradeSlot.h"

#include <string>

#include <algorithm>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/StringUtil.h"
#include "economy/UpgradeManager.h"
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

namespace {
constexpr int kMarkLv20Hint = 59;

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

// Tints every image and text in a subtree; white restores their own look (the alpha is kept).
void Tint(Node* n, float grey) {
    if (!n) return;
    if (auto* img = n->GetComponent<Image>()) img->color = {grey, grey, grey, img->color.a};
    for (std::size_t i = 0; i < n->ChildCount(); ++i) Tint(n->Child(i), grey);
}

std::string ValueKey(int type) {
    if (UpgradeManager::Contains(UpgradeDefine::AR_TYPE_BALL(), type)) return "slotshop_ball";
    if (UpgradeManager::Contains(UpgradeDefine::AR_TYPE_SEC(), type)) return "slotshop_sec";
    return "slotshop_q";
}

bool IsFirstRunStep(int type) {
    const int a = UpgradeManager::GetProgress();
    static constexpr int kSteps[] = {UpgradeManager::kBall1, UpgradeManager::kSec1,
                                     UpgradeManager::kQuality1};
    return GameData::IsClear() <= 3 && a <= 2 && kSteps[a] == type;
}
}  // namespace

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
    if (auto* t = Get<Text>(tf_pay)) mat_pay_able = t->style.color;
    mat_pay_unable = TextStyle{}.color;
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
    if (node()->ActiveInHierarchy()) Refresh();
}

void ViewUpgradeSlot::Refresh() {
    LookUp();
    if (type < 0) return;
    const int level = UpgradeManager::GetLevel(type);
    if (auto* img = Get<Image>(slotShop_img))
        img->sprite = "art/upgrades/upgrade_" + std::to_string(type) + ".svg";
    const double pay = UpgradeManager::GetPay(type, level);
    const double v = UpgradeManager::GetValue(type, level);
    const double v_next = UpgradeManager::GetValue(type, level + 1);
    SetText(tf_level, "Lv." + std::to_string(level));
    SetText(tf_pay, StringUtil::ParseMoney(pay));
    SetText(tf_value, LocalizingManager::GetStr(ValueKey(type), StringUtil::ParseMoney(v)));
    SetText(tf_value_up, "+" + StringUtil::ParseMoney(v_next - v));
    if (auto* fill = Get<Image>(bar_fill)) fill->fill_amount = static_cast<float>(level % 20) / 20.0f;

    // A due level-20 step replaces the picture with its button.
    const int steps = UpgradeManager::GetLv20(type);
    const bool lv20 = steps < level / 20;
    SetShown(btn_lv20, lv20);
    SetShown(slotShop_img, !lv20);
    SetText(mc_lv20, "x" + std::to_string(1 << std::min(steps, 20)));
    if (lv20 && !TutorialMarks::Get(kMarkLv20Hint) && PopupUpgrade::on_tutorial)
        PopupUpgrade::on_tutorial("slot_lv20", btn_lv20.Get());

    // The star lights up once the first level is bought.
    if (auto* img = Get<Image>(star)) img->color = level > 0 ? Color{1, 1, 1, 1} : Color{0.6f, 0.6f, 0.6f, 1};
    SetShown(tf_num, level > 0);
    RefreshAfford();
    ApplyLockedVisual();
}

void ViewUpgradeSlot::RefreshAfford() {
    if (!btnEnabled || type < 0) return;
    const bool able =
        GoldManager::GetInstance().CanPay(UpgradeManager::GetPay(type, UpgradeManager::GetLevel(type)));
    if (auto* img = Get<Image>(btn_img)) img->color.a = able ? 1.0f : kUnaffordableAlpha;
    if (auto* t = Get<Text>(tf_pay)) t->style.color = able ? mat_pay_able : mat_pay_unable;
}

void ViewUpgradeSlot::ApplyLockedVisual() {
    SetShown(tf_level, btnEnabled);
    SetShown(bar, btnEnabled);
    if (auto* b = Get<Button>(btn)) b->interactable = btnEnabled;
    const float grey = btnEnabled ? 1.0f : kGreyButton;
    for (const NodeHandle* h : {&btn_img, &icon_coin}) {
        if (auto* img = Get<Image>(*h)) img->color = {grey, grey, grey, btnEnabled ? img->color.a : 1.0f};
    }
    for (const NodeHandle* h : {&tf_pay, &tf_value_up}) {
        if (auto* t = Get<Text>(*h)) {
            Color c = h == &tf_pay && btnEnabled ? t->style.color : Color{1, 1, 1, 1};
            t->style.color = btnEnabled ? c : Color{grey, grey, grey, 1};
        }
    }
    Tint(slotShop_img.Get(), btnEnabled ? 1.0f : kGreyPicture);
    if (btnEnabled) RefreshAfford();
}

void ViewUpgradeSlot::SetStarNum(int n) {
    LookUp();
    SetText(tf_num, std::to_string(n));
}

void ViewUpgradeSlot::SetListState(bool shown, bool enabled, bool isNew) {
    LookUp();
    btnEnabled = enabled;
    node()->SetActive(shown);
    SetShown(mc_new, isNew);
    ApplyLockedVisual();
}

void ViewUpgradeSlot::SetTutoriHand(bool visible) {
    LookUp();
    if (!visible) {
        SetShown(mc_tutori_hand, false);
        return;
    }
    if (!mc_tutori_hand.Get() && slot_root.Get()) {
        // The hand comes from its own template when the row does not carry one.
        if (auto hand = Templates::Instantiate("Prefabs/UI/mc_tutori_ball")) {
            hand->SetName("mc_tutori_ball");
            hand->position = {460 - slot_root.Get()->size.x * 0.5f, -40 + slot_root.Get()->size.y * 0.5f};
            hand->scale = {-0.5f, 0.5f};
            mc_tutori_hand = slot_root.Get()->AddChild(std::move(hand))->Handle();
        }
    }
    SetShown(mc_tutori_hand, true);
}

void ViewUpgradeSlot::PlayGrowEffect() {
    if (Node* pic = slotShop_img.Get()) {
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
std::vector<RunningShake>& Shakes() {
    static std::vector<RunningShake> shakes;
    return shakes;
}
}  // namespace

void ViewUpgradeSlot::ShakeX(Node* target) {
    if (!target) return;
    auto& shakes = Shakes();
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
    int p = 10;
    target->position.x -= static_cast<float>(p);
    auto seq = Tweens::Sequence(target->Handle());
    for (int d = 1; p > 0; d = -d, --p) {
        const float step = 2.0f * static_cast<float>(p) * static_cast<float>(d);
        seq.AppendInterval(1.0f / 60).AppendCallback([h = target->Handle(), step] {
            if (Node* n = h.Get()) n->position.x += step;
        });
    }
    seq.AppendCallback([h = target->Handle(), x0] {
        if (Node* n = h.Get()) n->position.x = x0;
    });
    shakes.push_back({target->Handle(), seq, x0});
}

void ViewUpgradeSlot::OnClickUpgrade() {
    if (type < 0 || !btnEnabled) return;
    const bool tutorial_step = IsFirstRunStep(type);
    SoundManager& sound = SoundManager::GetInstance();
    if (!UpgradeManager::Upgrade(type)) {
        sound.PlaySFX("sound_cannot");
        ShakeX(slotShop_img.Get());
        if (PopupUpgrade::pop) PopupUpgrade::pop->PlayNotEnough();
        return;
    }
    SetTutoriHand(false);
    if (PopupUpgrade::on_tutorial) PopupUpgrade::on_tutorial("remove", nullptr);
    sound.PlaySFX("sound_cash");
    if (UpgradeManager::GetLevel(type) == 1) {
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
    if (type < 0 || !UpgradeManager::Upgrade20(type)) return;
    if (!TutorialMarks::Get(kMarkLv20Hint)) TutorialMarks::Set(kMarkLv20Hint);
    if (PopupUpgrade::on_tutorial) PopupUpgrade::on_tutorial("remove", nullptr);
    if (PopupUpgrade::open_lv20) PopupUpgrade::open_lv20(type);
}

void ViewUpgradeSlot::OnEnable() {
    LookUp();
    connections_.clear();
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
    Refresh();
}

void ViewUpgradeSlot::OnDisable() {
    connections_.clear();
    NodeTimers::Cancel(starSoundTween);
    starSoundTween = 0;
    if (Node* pic = slotShop_img.Get()) {
        Tweens::KillAll(pic->Handle());
        pic->scale = {1, 1};
    }
}

}  // namespace wobble
