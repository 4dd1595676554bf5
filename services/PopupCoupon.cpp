/*
 * Runs the coupon popup, from the typed or waiting code to the reward or refusal the player sees.
 * OnEnableChild builds a CouponManager for the showing and subscribes to its three outcomes;
 * OnClickOk hands it the code, and the outcome arrives as OnReward or ShowMessage. Callbacks hold
 * a handle and look the popup up again, so one that outlives it does nothing. The alpha of the OK
 * button doubles as the busy flag. CouponHint separately rotates hint texts on a timer.
 */
#include "services/PopupCoupon.h"

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "progression/RewardFx.h"
#include "progression/ViewCurrency.h"
#include "services/CouponManager.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"

namespace wobble {

std::string PopupCoupon::ready_coupon;

namespace {

InputField* Field(Node& root) {
    Node* n = root.Find("pop_coupon/tf_code");
    return n ? n->GetComponent<InputField>() : nullptr;
}

}  // namespace

PopupCoupon* PopupCoupon::Create() {
    return PopupManager::GetInstance().Open<PopupCoupon>(kName);
}

// A showing empties ready_coupon, so calling this again does not reopen the popup for the same
// code.
void PopupCoupon::CheckResumed() {
    if (!ready_coupon.empty()) Create();
}

void PopupCoupon::Register() {
    PopupManager::RegisterPopup<PopupCoupon>(kName);
    Templates::RegisterComponent("CouponHint",
                                 [](Node& n, TemplateFields&) { n.AddComponent<CouponHint>(); });
}

void PopupCoupon::OnEnableChild() {
    OnClose.Clear();
    connections_.clear();
    manager_ = std::make_unique<CouponManager>(CouponManager::ServiceAddress());
    Node& root = *node();
    if (Node* msg = root.Find("pop_coupon/msg")) msg->SetActive(false);
    SetOkAlpha(1);
    const NodeHandle h = handle();
    auto self = [h] { return Resolve<PopupCoupon>(h); };
    connections_.emplace_back(manager_->OnComplete.Add([self] {
        if (auto* p = self()) p->OnReward();
    }));
    connections_.emplace_back(manager_->OnCancel.Add([self] {
        auto* p = self();
        // The manager is checked as well as the popup, because OnDisableChild resets it while the
        // popup object may still resolve.
        if (!p || !p->manager_) return;
        p->ShowMessage(p->manager_->refusal == CouponManager::Refusal::Unreachable ? kUnreachable
                                                                                   : kNotValid);
    }));
    connections_.emplace_back(manager_->OnClose.Add([self] {
        if (auto* p = self()) p->ShowMessage(kUsed);
    }));
    auto bind = [&](const char* path, std::function<void()> fn) {
        Node* n = root.Find(path);
        if (auto* b = n ? n->GetComponent<Button>() : nullptr)
            connections_.emplace_back(b->onClick.Add(std::move(fn)));
    };
    bind("pop_coupon/btn_ok", [self] {
        if (auto* p = self()) p->OnClickOk();
    });
    for (const char* path : {"pop_coupon/btn_close", "btn_dimmed"})
        bind(path, [self] {
            if (auto* p = self()) p->Close();
        });
    if (InputField* field = Field(root)) {
        field->characterLimit = kCodeLimit;
        // With no code waiting this sets an empty text, which also clears what was typed in an
        // earlier showing.
        field->SetText(ready_coupon);
    }
    ready_coupon.clear();
}

void PopupCoupon::OnDisableChild() {
    NodeTimers::Cancel(hide_message_);
    hide_message_ = 0;
    // Subscriptions go before the manager is removed, so nothing it raises on the way out reaches
    // the popup.
    connections_.clear();
    if (manager_) manager_->Remove();
    manager_.reset();  // a request still running is dropped with it
}

void PopupCoupon::OnClickOk() {
    InputField* field = Field(*node());
    // Comparing floats with == holds here because SetOkAlpha stores this very constant and 0.5 is
    // exact in binary.
    if (!field || !manager_ || field->text().empty() || OkAlpha() == kBusyAlpha) return;
    const std::string typed = field->text();
    field->SetText("");
    // Set before Check, so an outcome raised within that call can still free the button
    // afterwards.
    SetOkAlpha(kBusyAlpha);
    manager_->Check(typed);
    // A code refused before asking, or blank once trimmed, sends nothing: OK is free again at once.
    if (!manager_->loading) SetOkAlpha(1);
}

// Display only: no balance changes here. The count of flying gems and the label's number are
// passed separately, and the label is optional.
void ShowGemRewardFx(int gems, double shown_value, Vec2 from_local) {
    FxFlyGem::Play(gems, from_local, HapticManager::Level::Small);
    if (FXGem* label = FXGem::Create(from_local.x, from_local.y)) {
        label->SetValue(shown_value);
        if (Node* n = label->node()) n->scale = {2, 2};
    }
    SoundManager::GetInstance().PlaySFX("sound_cash");
}

void PopupCoupon::OnReward() {
    SetOkAlpha(1);
    // The gems are already paid, together with the code's mark; this is what the player sees of it.
    const double value = manager_ ? manager_->value : 0;
    // The gems leave the ticket for the gem display.
    Node* ticket = node()->Find("pop_coupon/img_ticket");
    ShowGemRewardFx(static_cast<int>(value), value,
                    FxFly::WorldToParentLocal(ticket ? RectCentreWorld(ticket) : Vec2{0, 0}));
    Log::Info("coupon", "a code paid " + std::to_string(static_cast<int>(value)) + " gems");
}

void PopupCoupon::ShowMessage(int n) {
    SetOkAlpha(1);
    SoundManager::GetInstance().PlaySFX("sound_cannot");
    // Indexed by the Message values, so the order must follow the enum; the empty first entry
    // fills index 0.
    static const char* const kWhat[] = {"", "already used", "not valid", "the service could not be reached"};
    Log::Info("coupon", std::string("message: ") + (n >= kUsed && n <= kUnreachable ? kWhat[n] : "?"));
    Node* msg = node()->Find("pop_coupon/msg");
    if (!msg) return;
    for (int i : {kUsed, kNotValid, kUnreachable})
        if (Node* line = msg->Find(std::to_string(i))) line->SetActive(i == n);
    msg->SetActive(true);
    // Restarts the two seconds: a message at 0 s followed by another at 1.5 s stays until 3.5 s,
    // where the first timer would have hidden it at 2 s.
    NodeTimers::Cancel(hide_message_);
    hide_message_ = NodeTimers::After(handle(), kMessage_sec, [h = handle()] {
        auto* p = Resolve<PopupCoupon>(h);
        if (!p) return;
        p->hide_message_ = 0;
        if (Node* m = p->node()->Find("pop_coupon/msg")) m->SetActive(false);
    });
}

// Read from the nodes, not from a stored number. The parent is tested first, since hiding the
// message leaves its numbered line active.
int PopupCoupon::ShownMessage() const {
    Node* msg = node()->Find("pop_coupon/msg");
    if (!msg || !msg->ActiveSelf()) return 0;
    for (int i : {kUsed, kNotValid, kUnreachable})
        if (Node* line = msg->Find(std::to_string(i)); line && line->ActiveSelf()) return i;
    return 0;
}

void PopupCoupon::SetOkAlpha(float alpha) {
    Node* ok = node()->Find("pop_coupon/btn_ok");
    if (!ok) return;
    auto* group = ok->GetComponent<CanvasGroup>();
    if (!group) group = ok->AddComponent<CanvasGroup>();
    group->alpha = alpha;
}

// A missing button or group reads as 1, meaning not busy, so a button that was never dimmed needs
// no CanvasGroup.
float PopupCoupon::OkAlpha() const {
    Node* ok = node()->Find("pop_coupon/btn_ok");
    auto* group = ok ? ok->GetComponent<CanvasGroup>() : nullptr;
    return group ? group->alpha : 1;
}

std::string CouponHint::HintKey(int n) {
    return "coupon_hint" + std::to_string(n);
}

// Shows a hint at once, since the timer's first turn comes only after the interval.
void CouponHint::OnEnable() {
    ShowRandom();
    timer_ = NodeTimers::Every(handle(), kInterval_sec, [h = handle()] {
        if (auto* hint = Resolve<CouponHint>(h)) hint->ShowRandom();
    });
}

void CouponHint::OnDisable() {
    NodeTimers::Cancel(timer_);
    timer_ = 0;
}

// Each draw ignores the last one, so the same hint may come twice running. The number is kept even
// when there is no text to fill.
void CouponHint::ShowRandom() {
    shown_ = Random::Range(1, kCount);
    Node* n = node()->Find("tf");
    if (auto* t = n ? n->GetComponent<Text>() : nullptr) t->text = LocalizingManager::GetStr(HintKey(shown_));
}

}  // namespace wobble
