/*
 * Shows the celebration of a level-20 step, with a value that counts up and a close button that
 * starts late, and a plain popup that explains the step. For the celebration, Open fills the popup
 * through Init before the base opens it, and Init starts two timers: one unlocks closing, the
 * other runs the count-up and then offers an interstitial. Both timers remember unlockGen, which
 * changes at each Init and each hide, so a step left from an earlier showing drops out. The
 * explanation popup keeps no such state beyond its button binding and the static pop.
 */
#include "progression/PopupLv20.h"

#include <cmath>

#include "economy/GameData.h"
#include "economy/StringUtil.h"
#include "economy/UpgradeDefine.h"
#include "economy/UpgradeManager.h"
#include "platform/Log.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/RewardFx.h"
#include "scene/MovieClipObject.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"

namespace wobble {

std::function<void(std::function<void()> done)> PopupLv20::show_interstitial;
PopupShopLv20* PopupShopLv20::pop = nullptr;

namespace {
constexpr const char* kArt = "pop_lv20/pop_20_mc/anchor/pop_20_mc/";

Button* ButtonAt(Node* root, const std::string& path) {
    // A missing root, node or component all end in nullptr, so callers need a single test and a
    // changed template costs a button, not a crash.
    Node* n = root ? root->Find(path) : nullptr;
    return n ? n->GetComponent<Button>() : nullptr;
}

MovieClipObject* ClipAt(Node* root, const std::string& path) {
    Node* n = root ? root->Find(path) : nullptr;
    return n ? n->GetComponent<MovieClipObject>() : nullptr;
}
}  // namespace

PopupLv20* PopupLv20::Open(int type) {
    FirebaseAnalyticsManager::Log("PopLv20");
    auto* popup = PopupManager::GetInstance().Get<PopupLv20>(kName);
    if (!popup) {
        Log::Warn("PopupLv20", "no level-20 popup to show");
        return nullptr;
    }
    // Filling comes before opening, so the popup does not appear with the texts of the last
    // upgrade.
    popup->Init(type);
    popup->PopupBase::Open();
    PopParticle::Create();
    return popup;
}

void PopupLv20::OfferInterstitial(std::function<void()> done) {
    // Wrapping done makes the empty default callable, so the hook can call what it is given
    // without testing it.
    auto finish = [done = std::move(done)] {
        if (done) done();
    };
    // The first run is kept free of interstitials.
    if (GameData::IsClear() <= 1 || !show_interstitial) {
        finish();
        return;
    }
    show_interstitial(std::move(finish));
}

std::string PopupLv20::ValueText(int type, double amount) {
    const std::string money = StringUtil::ParseMoney(amount);
    // The families are tried in the order ball, sec, quality, and the first that contains the type
    // picks the text.
    if (UpgradeManager::Contains(UpgradeDefine::AR_TYPE_BALL(), type))
        return LocalizingManager::GetStr("slotshop_ball", money);
    if (UpgradeManager::Contains(UpgradeDefine::AR_TYPE_SEC(), type))
        return LocalizingManager::GetStr("slotshop_sec", money);
    if (UpgradeManager::Contains(UpgradeDefine::AR_TYPE_QUALITY(), type))
        return LocalizingManager::GetStr("slotshop_q", money);
    return money;
}

void PopupLv20::Init(int new_type) {
    type = new_type;
    if (GameData::IsEnable(kFirstLv20Mark)) {
        GameData::SaveEnable(kFirstLv20Mark, true);
        FirebaseAnalyticsManager::Log("firstLv20");
    }
    Node* root = node();
    // The step count drives both badge and text: 3 steps give clip frame 4 and level 60.
    const int steps = UpgradeManager::GetLv20(type);
    if (Node* pic = root->Find(std::string(kArt) + "slotShop_img")) {
        if (auto* clip = pic->GetComponent<MovieClipObject>()) clip->GoToAndStop(type + 1, "default");
        if (auto* img = pic->GetComponent<Image>())
            img->sprite = "art/upgrades/upgrade_" + std::to_string(type) + ".svg";
    }
    if (auto* clip = ClipAt(root, std::string(kArt) + "mc_lv20")) clip->GoToAndStop(steps + 1, "default");
    SetText("tf_level", LocalizingManager::GetStr("lv20_level", steps * 20));
    SetText("tf_doubled", LocalizingManager::GetStr("lv20_doubled"));
    if (Node* label = root->Find("btn_close/tf_label"))
        if (auto* t = label->GetComponent<Text>()) t->text = LocalizingManager::GetStr("common_ok");
    // Read before StartCountUp, which derives its starting number from it.
    target_value = UpgradeManager::GetValue(type, UpgradeManager::GetLevel(type));

    SoundManager::GetInstance().PlaySFX("sound_healing", 1, false, false, HapticManager::Level::None);
    SoundManager::GetInstance().PlaySFX("sound_applause");

    useBackButton = false;
    // StartUnlock must run before StartCountUp: it raises unlockGen, and the count-up timer
    // captures the new number. The other way round the count-up would see a changed number and
    // stop at once.
    StartUnlock();
    StartCountUp();
}

void PopupLv20::SetText(const char* name, const std::string& text) {
    Node* n = node()->Find(std::string(kArt) + name);
    if (auto* t = n ? n->GetComponent<Text>() : nullptr) t->text = text;
}

void PopupLv20::ShowValue(double amount) {
    // Kept as a number beside the text, since the text is already formatted and localised.
    shown_value = amount;
    SetText("tf_value", ValueText(type, amount));
}

void PopupLv20::StartUnlock() {
    const int gen = ++unlockGen;
    // The popup may be reused while an earlier click binding or timer is still alive; both are
    // dropped before the new delay starts.
    close_.Disconnect();
    NodeTimers::Cancel(unlock_timer_);
    // The button pops in when it starts to work, so it never looks tappable while it is not.
    if (Node* b = node()->Find("btn_close")) {
        // A pop-in left running would scale the button up again during the locked second.
        Tweens::KillAll(b->Handle());
        b->scale = {0, 0};
    }
    unlock_timer_ = NodeTimers::After(handle(), kUnlockDelay_sec, [h = handle(), gen] {
        auto* self = Resolve<PopupLv20>(h);
        // Three ways to be too late: the popup is gone, it was hidden or filled again, or it is
        // not active at present.
        if (!self || self->unlockGen != gen || !self->node()->ActiveInHierarchy()) return;
        self->useBackButton = true;
        if (Node* n = self->node()->Find("btn_close"))
            Tweens::ScaleTo(n, 1.0f, kButtonPop_sec, Ease::OutBack);
        // The click is connected here and not at Init, so the button does nothing during the delay
        // whatever its size.
        if (Button* b = ButtonAt(self->node(), "btn_close"))
            self->close_ = ScopedConnection(b->onClick.Add([h] {
                if (auto* popup = Resolve<PopupLv20>(h)) popup->Close();
            }));
    });
}

void PopupLv20::StartCountUp() {
    valueTween.Kill();
    NodeTimers::Cancel(count_timer_);
    // The step doubled the value, so half the target is what the upgrade gave before. For a target
    // of 800 the text holds at 400, passes 600 halfway and ends at 800.
    const double from = target_value * 0.5;
    ShowValue(from);
    const int gen = unlockGen;
    // The count-up starts at 0.5 s and takes 0.5 s, so it ends at about the time the close button
    // unlocks.
    count_timer_ = NodeTimers::After(handle(), kCountDelay_sec, [h = handle(), gen, from] {
        auto* self = Resolve<PopupLv20>(h);
        if (!self || self->unlockGen != gen || !self->node()->ActiveInHierarchy()) return;
        SoundManager::GetInstance().PlaySFX("sound_lv20");
        const double to = self->target_value;
        self->valueTween = Tweens::Value(
                               0, 1, kCountDuration_sec,
                               [h, from, to](float t) {
                                   if (auto* p = Resolve<PopupLv20>(h)) p->ShowValue(from + (to - from) * t);
                               },
                               h)
                               .OnComplete([h, gen] {
                                   auto* p = Resolve<PopupLv20>(h);
                                   // Hiding the popup changes the number, so a celebration that
                                   // was cut short offers no interstitial.
                                   if (!p || p->unlockGen != gen) return;
                                   // Writes the exact target, whatever the last tween step left in
                                   // the text.
                                   p->ShowValue(p->target_value);
                                   OfferInterstitial();
                               });
    });
}

void PopupLv20::OnEnableChild() {
    if (auto* clip = ClipAt(node(), "pop_lv20")) clip->GoToAndPlay(1, "default");
    // The rays behind the badge turn slowly while the popup is up.
    if (Node* rays = node()->Find(std::string(kArt) + "mc_lv20/img_rays")) {
        // Starting from 0 and turning a full -360 makes each restart of the endless loop join up
        // without a visible jump.
        rays->rotation = 0;
        Tweens::RotateTo(rays, -360, 8.0f).SetLoops(-1, LoopType::Restart);
    }
}

void PopupLv20::OnDisableChild() {
    // Raised first, so a delayed step that still fires after this finds another number and
    // returns.
    ++unlockGen;
    valueTween.Kill();
    NodeTimers::Cancel(count_timer_);
    NodeTimers::Cancel(unlock_timer_);
    count_timer_ = unlock_timer_ = 0;
    close_.Disconnect();
    // This tween loops without end, so it has to be stopped here or the next showing would add a
    // second one.
    if (Node* rays = node()->Find(std::string(kArt) + "mc_lv20/img_rays")) Tweens::KillAll(rays->Handle());
    if (Node* b = node()->Find("btn_close")) {
        Tweens::KillAll(b->Handle());
        // Stopping the pop-in can leave the button at any size; this puts back the full size until
        // StartUnlock shrinks it again.
        b->scale = {1, 1};
    }
}

PopupShopLv20* PopupShopLv20::Create() {
    auto* popup = PopupManager::GetInstance().Open<PopupShopLv20>(kName);
    if (!popup) Log::Warn("PopupShopLv20", "no level-20 explanation popup to show");
    return popup;
}

void PopupShopLv20::OnEnableChild() {
    // Set on enabling, so pop is right whichever way the popup was opened.
    pop = this;
    connections_.clear();
    Node* root = node();
    for (auto [path, key] : {std::pair<const char*, const char*>{"pop_shopLv20/tf_title", "lv20_info_title"},
                             {"pop_shopLv20/tf_body", "lv20_info_body"},
                             {"pop_shopLv20/btn_close/tf_label", "common_ok"}}) {
        // A label missing from the template is skipped and the others are still filled.
        Node* n = root->Find(path);
        if (auto* t = n ? n->GetComponent<Text>() : nullptr) t->text = LocalizingManager::GetStr(key);
    }
    if (Node* n = root->Find("pop_shopLv20/tf_lv"))
        if (auto* t = n->GetComponent<Text>()) t->text = LocalizingManager::GetStr("lv20_level", 20);
    if (Button* b = ButtonAt(root, "pop_shopLv20/btn_close"))
        connections_.emplace_back(b->onClick.Add([h = handle()] {
            if (auto* self = Resolve<PopupShopLv20>(h)) self->Close();
        }));
}

void PopupShopLv20::OnDisableChild() {
    connections_.clear();
    // Cleared only if it still points here, so hiding an older popup does not wipe the pointer of
    // a newer one.
    if (pop == this) pop = nullptr;
}

}  // namespace wobble
