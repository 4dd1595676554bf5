/*
 * Shows one of three help pages inside a single popup. Open brings the popup up, which binds its
 * close buttons, then Init picks the page and fills its texts, and SetVisible(false) keeps it
 * transparent until the opener calls SetVisible(true). A timer started by Init shows the page's
 * pointing hand, and closing the popup cancels it.
 */
#include "progression/PopupHelpUpgrade.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/RewardFx.h"
#include "progression/ViewCurrency.h"
#include "services/LocalizingManager.h"
#include "shell/PopupManager.h"

namespace wobble {

namespace {
// Indexed by page - 1, so the order has to match the page numbers.
const char* const kValueKeys[PopupHelpUpgrade::kPages] = {"slotshop_ball", "slotshop_sec", "slotshop_q"};

Text* TextAt(Node* root, const std::string& path) {
    Node* n = root->Find(path);
    return n ? n->GetComponent<Text>() : nullptr;
}

void SetImagesTouchable(Node& n, bool touchable) {
    if (auto* img = n.GetComponent<Image>()) img->raycast_target = touchable;
    for (std::size_t i = 0; i < n.ChildCount(); ++i) SetImagesTouchable(*n.Child(i), touchable);
}
}  // namespace

PopupHelpUpgrade* PopupHelpUpgrade::Open(int n) {
    auto* popup = PopupManager::GetInstance().Open<PopupHelpUpgrade>(kName);
    if (!popup) {
        Log::Warn("PopupHelpUpgrade", "no upgrade help popup to show");
        return nullptr;
    }
    // Init comes after opening because it works on the popup's own nodes and starts a timer on its
    // handle.
    popup->Init(n);
    popup->SetVisible(false);
    PopParticle::Create();
    return popup;
}

std::string PopupHelpUpgrade::PageName(int n) {
    return "pop_helpUpgrade_" + std::to_string(n);
}

void PopupHelpUpgrade::Init(int n) {
    if (n < 1 || n > kPages) Log::Warn("PopupHelpUpgrade", "help page " + std::to_string(n) + " clamped");
    // Page 0 becomes 1 and page 7 becomes 3, which also keeps the kValueKeys index within 0..2.
    page = std::clamp(n, 1, kPages);
    Node* root = node();
    for (int i = 1; i <= kPages; ++i)
        if (Node* p = root->Find(PageName(i))) p->SetActive(i == page);

    if (Text* t = TextAt(root, "contents/tf_title")) t->text = LocalizingManager::GetStr("lv20_level", page);
    if (Node* v = root->Find("contents/tf_value")) {
        // The sec page explains a rate over time, so a per-unit line would mislead there.
        v->SetActive(page != 2);
        if (auto* t = v->GetComponent<Text>()) t->text = LocalizingManager::GetStr(kValueKeys[page - 1], "");
    }
    if (Text* t = TextAt(root, PageName(page) + "/tf_body"))
        t->text = LocalizingManager::GetStr("help_upgrade_" + std::to_string(page));
    if (Text* t = TextAt(root, PageName(page) + "/btn_close/tf_label"))
        t->text = LocalizingManager::GetStr("common_ok");
    if (Node* c = root->Find("contents")) c->position.y = page == 1 ? kContentsYFirst : kContentsYOther;
    if (Node* gold = root->Find("pop_helpUpgrade_2/viewGold"))
        if (auto* view = gold->GetComponent<ViewGold>())
            if (Node* buy = view->PurchaseButton()) buy->SetActive(false);

    // Init can run again on an open popup. The old timer goes first and every page's hand is
    // hidden, so no hand from the former page is left showing.
    CancelHand();
    for (int i = 1; i <= kPages; ++i)
        if (Node* hand = root->Find(PageName(i) + "/mc_tutori_ball")) hand->SetActive(false);
    tutoriCts = NodeTimers::After(handle(), kHandDelay_sec, [h = handle()] {
        auto* self = Resolve<PopupHelpUpgrade>(h);
        if (!self) return;
        // The timer has fired, so its id is forgotten and a later CancelHand does not act on it.
        self->tutoriCts = 0;
        if (Node* hand = self->node()->Find(PageName(self->page) + "/mc_tutori_ball")) hand->SetActive(true);
    });
}

// The CanvasGroup is added on first use. Blocking raycasts is switched along with alpha, as a
// transparent popup would otherwise still catch touches.
void PopupHelpUpgrade::SetVisible(bool visible) {
    auto* group = node()->GetComponent<CanvasGroup>();
    if (!group) group = node()->AddComponent<CanvasGroup>();
    group->alpha = visible ? 1.0f : 0.0f;
    group->interactable = visible;
    group->blocks_raycasts = visible;
}

void PopupHelpUpgrade::MakePagesUntouchable() {
    // Only the close buttons answer touches; the art of the pages must not swallow them.
    for (int i = 1; i <= kPages; ++i)
        if (Node* p = node()->Find(PageName(i))) SetImagesTouchable(*p, false);
    prepared_ = true;
}

void PopupHelpUpgrade::OnEnableChild() {
    // Has to run before the subscriptions: it turns off touches on all page images, the close
    // buttons' included, and subscribe turns those back on. Once is enough, because prepared_
    // stays set over later openings.
    if (!prepared_) MakePagesUntouchable();
    connections_.clear();
    const NodeHandle h = handle();
    // A missing node or one without a Button is skipped, so a template lacking a page's close
    // button still opens.
    auto subscribe = [&](Node* n) {
        auto* b = n ? n->GetComponent<Button>() : nullptr;
        if (!b) return;
        if (auto* img = n->GetComponent<Image>()) img->raycast_target = true;
        connections_.emplace_back(b->onClick.Add([h] {
            if (auto* self = Resolve<PopupHelpUpgrade>(h)) self->OnCloseRequested();
        }));
    };
    subscribe(node()->Find("btn_dimmed"));
    for (int i = 1; i <= kPages; ++i) subscribe(node()->Find(PageName(i) + "/btn_close"));
}

void PopupHelpUpgrade::OnDisableChild() {
    CancelHand();
    connections_.clear();
}

void PopupHelpUpgrade::OnCloseRequested() {
    Node* dim = node()->Find("btn_dimmed");
    // Taps on the dimmed background and on the close buttons both come here, and they close the
    // popup only while the background node is active.
    if (dim && dim->ActiveSelf()) Close();
}

void PopupHelpUpgrade::CancelHand() {
    NodeTimers::Cancel(tutoriCts);
    tutoriCts = 0;
}

}  // namespace wobble
