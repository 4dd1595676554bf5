/*
 * Runs the shared yes/no question from opening to logged answer. Create opens the popup, and the
 * enable hook resets it, connects both buttons and starts the unlock timer. A press reaches OnYes
 * or OnNo and then Answer, which closes the dialog before it runs the caller's callback. The
 * disable hook logs the outcome and clears the showing, and g_showing links the two hooks with
 * Create. Message, icon, callbacks and need are to be set after Create, since a new showing starts
 * without callbacks or icon.
 */
#include "tutorial/PopupAsk.h"

#include <cmath>
#include <cstdio>

#include "platform/Log.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/LocalizingManager.h"
#include "shell/PopupManager.h"

namespace wobble {

namespace {
constexpr const char* kYes = "pop_ask/btn_ask_yes";
constexpr const char* kNo = "pop_ask/btn_ask_no";

Button* ButtonAt(Node& root, const char* path) {
    Node* n = root.Find(path);
    return n ? n->GetComponent<Button>() : nullptr;
}
void SetText(Node* n, const std::string& s) {
    if (!n) return;
    if (auto* t = n->GetComponent<Text>()) t->text = s;
}
// The dialog while it shows, so a second Create can tell a new question from the open one.
PopupAsk* g_showing = nullptr;
}  // namespace

// Cuts the fraction off, so 1234.9 with "-yes" gives "PopAsk-1234-yes"; infinity and NaN count as
// 0.
std::string PopAskEventName(double need, const std::string& suffix) {
    const double whole = std::isfinite(need) ? std::trunc(need) : 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f", whole);
    return std::string("PopAsk-") + buf + suffix;
}

PopupAsk* PopupAsk::Create() {
    // Read before Open, because the enable hook overwrites g_showing and the comparison below
    // would then match every time.
    PopupAsk* open = g_showing;
    auto* ask = PopupManager::GetInstance().Open<PopupAsk>(kName);
    if (!ask) {
        Log::Warn("ask", "no confirm dialog to show");
        return nullptr;
    }
    // Asked again while it shows: the earlier question ends here, unanswered.
    if (ask == open) {
        // The disable hook goes first: it logs the old need with the old result, which
        // BeginShowing then resets.
        ask->OnDisableChild();
        ask->OnEnableChild();
    }
    return ask;
}

PopupAsk* PopupAsk::Showing() {
    return g_showing;
}

void PopupAsk::Register() {
    PopupManager::RegisterPopup<PopupAsk>(kName);
}

void PopupAsk::SetMessage(const std::string& text) {
    SetText(node()->Find("pop_ask/txt_msg"), text);
}

void PopupAsk::SetIcon(const std::string& sprite) {
    if (Node* halo = node()->Find("pop_ask/img_halo")) halo->SetActive(!sprite.empty());
    Node* icon = node()->Find("pop_ask/img_icon");
    if (!icon) return;
    icon->SetActive(!sprite.empty());
    if (auto* img = icon->GetComponent<Image>(); img && !sprite.empty()) img->sprite = sprite;
}

// Turning the stars on hides the icon, but turning them off does not bring it back.
void PopupAsk::ShowStars(bool on) {
    if (Node* stars = node()->Find("pop_ask/img_stars")) stars->SetActive(on);
    if (on) SetIcon("");
}

void PopupAsk::RequireAnswer() {
    useBackButton = false;
}

// The yes button stands for both, as SetButtonsPressable switches them together; without a yes
// button the dialog counts as locked.
bool PopupAsk::ButtonsUnlocked() const {
    Button* yes = ButtonAt(*node(), kYes);
    return yes && yes->interactable;
}

void PopupAsk::SetButtonsPressable(bool on) {
    for (const char* path : {kYes, kNo})
        if (Button* b = ButtonAt(*node(), path)) b->interactable = on;
}

void PopupAsk::OnEnableChild() {
    g_showing = this;
    BeginShowing();
}

void PopupAsk::BeginShowing() {
    ++showing_;
    result = false;
    OnClickYes = nullptr;
    OnClickNo = nullptr;
    useBackButton = true;
    SetIcon("");
    ShowStars(false);
    SetText(node()->Find("pop_ask/btn_ask_yes/tf_label"), LocalizingManager::GetStr("common_yes"));
    SetText(node()->Find("pop_ask/btn_ask_no/tf_label"), LocalizingManager::GetStr("common_no"));
    connections_.clear();
    // The handlers and the timer keep a handle instead of this, so a popup that is gone resolves
    // to null.
    const NodeHandle h = handle();
    if (Button* b = ButtonAt(*node(), kYes))
        connections_.emplace_back(b->onClick.Add([h] {
            if (auto* self = Resolve<PopupAsk>(h)) self->OnYes();
        }));
    if (Button* b = ButtonAt(*node(), kNo))
        connections_.emplace_back(b->onClick.Add([h] {
            if (auto* self = Resolve<PopupAsk>(h)) self->OnNo();
        }));
    SetButtonsPressable(false);
    NodeTimers::Cancel(unlock_);
    // The showing number guards against a timer from an earlier question unlocking this one too
    // soon.
    unlock_ = NodeTimers::After(
        h, kUnlockDelay_sec,
        [h, showing = showing_] {
            auto* self = Resolve<PopupAsk>(h);
            if (self && self->showing_ == showing && self->node()->ActiveInHierarchy())
                self->SetButtonsPressable(true);
        },
        TimeKind::Unscaled);
}

// An answer other than yes, the back key included, is logged as "-no". Clearing need afterwards
// keeps the tag from passing to the next question.
void PopupAsk::OnDisableChild() {
    if (g_showing == this) g_showing = nullptr;
    connections_.clear();
    NodeTimers::Cancel(unlock_);
    unlock_ = 0;
    SetButtonsPressable(false);
    // Freed with everything else when the game stops: that is no answer.
    if (need != 0 && !node()->IsDestroyed())
        FirebaseAnalyticsManager::Log(PopAskEventName(need, result ? "-yes" : "-no"));
    need = 0;
}

void PopupAsk::OnYes() {
    if (!ButtonsUnlocked()) return;
    // Set before Answer closes the dialog, because the disable hook reads it for the log.
    result = true;
    Answer(true);
}

void PopupAsk::OnNo() {
    if (!ButtonsUnlocked()) return;
    Answer(false);
}

void PopupAsk::Answer(bool yes) {
    std::function<void()> run = yes ? OnClickYes : OnClickNo;
    OnClickYes = nullptr;
    OnClickNo = nullptr;
    Close();
    // A question may leave a callback unset, and calling an empty std::function would throw.
    if (run) run();
}

}  // namespace wobble
