/*
 * Draws the ad card, the banner strip and the consent form as children of one persistent root node
 * that carries an OverlayView component. A show call builds its part from a template if needed,
 * replaces the part's click connections and then activates it; the matching hide call drops the
 * connections and deactivates the node, which stays for the next show. The view's update keeps the
 * root in front and runs the card's countdown. A tap only runs the caller's callback, so the
 * caller must call the hide method itself.
 */
#include "platform/SimAdOverlay.h"

#include <algorithm>
#include <cmath>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/Text.h"

namespace wobble {

namespace {

// Keeps the overlay above everything that persists while it shows something, and runs the card's ring.
class OverlayView : public Component {
public:
    FrameLoop* loop = nullptr;
    AdFormat format = AdFormat::Interstitial;
    // In the loop's unscaled time, like started_at; the ring's full length is the difference of
    // the two.
    double ends_at = 0;
    bool counting = false;
    // One list per part, so replacing the banner's handlers leaves those of an open card alone.
    std::vector<ScopedConnection> card_clicks, banner_clicks, consent_clicks;

    bool WantsUpdate() const override { return true; }
    void Update(float) override {
        Node* self = node();
        bool any = false;
        // Only an active part brings the root forward, and only while it is not the last child
        // yet, so the siblings are not reordered on every update.
        for (std::size_t i = 0; i < self->ChildCount(); ++i) any = any || self->Child(i)->ActiveSelf();
        if (Node* parent = self->Parent(); any && parent && parent->Child(parent->ChildCount() - 1) != self)
            self->SetAsLastSibling();
        if (counting) ShowCountdown();
    }

    // Works from absolute times, so a slow frame loses nothing. A card started at 10 and ending at
    // 15 has 2.8 seconds left at 12.2: the ring fills to 0.56 and the number, rounded up, reads 3.
    void ShowCountdown() {
        Node* card = node()->Find("card");
        if (!card || !loop) return;
        // The floor keeps the division below valid for a card that ends the moment it starts.
        const double total = std::max(0.001, ends_at - started_at);
        const double left = std::max(0.0, ends_at - loop->UnscaledTime());
        if (Node* ring = card->Find("ring/img_ring"))
            if (auto* img = ring->GetComponent<Image>()) img->fill_amount = static_cast<float>(left / total);
        if (Node* count = card->Find("ring/tf_count"))
            if (auto* t = count->GetComponent<Text>())
                t->text = std::to_string(static_cast<int>(std::ceil(left)));
        const bool over = left <= 0;
        if (Node* ring = card->Find("ring")) ring->SetActive(!over);
        if (Node* close = card->Find("btn_close")) close->SetActive(over || format == AdFormat::Rewarded);
        // The ring and the close button now keep their final state, so Update need not come back
        // here.
        if (over) counting = false;
    }
    double started_at = 0;
};

// A missing node or component is skipped quietly, so a template may leave the text out. Setting
// the key is followed by Refresh to bring the visible text in line with it.
void SetKey(Node* root, const char* path, const char* key) {
    Node* n = root ? root->Find(path) : nullptr;
    if (auto* lt = n ? n->GetComponent<LocalizedText>() : nullptr) {
        lt->key = key;
        lt->Refresh();
    }
}

// The connection lives in the caller's list: clearing that list is what takes the handler off the
// button again.
void OnClick(Node* root, const char* path, std::vector<ScopedConnection>& into, std::function<void()> fn) {
    Node* n = root ? root->Find(path) : nullptr;
    if (auto* b = n ? n->GetComponent<Button>() : nullptr) into.emplace_back(b->onClick.Add(std::move(fn)));
}

OverlayView* ViewOf(Node* root) {
    return root ? root->GetComponent<OverlayView>() : nullptr;
}

}  // namespace

// The handle gives nothing once its node is gone, for example after a world reset, and then the
// root is fetched anew. The component check keeps a node that already has a view from getting a
// second one.
Node* SimAdOverlay::Root() {
    if (Node* n = root_.Get()) return n;
    Node& n = World::Get().Persistent(kObjectName);
    n.stretch = true;
    if (!n.GetComponent<OverlayView>()) n.AddComponent<OverlayView>()->loop = &loop_;
    root_ = n.Handle();
    return &n;
}

Node* SimAdOverlay::Part(const char* name, const char* resource) {
    Node* root = Root();
    if (Node* part = root->Find(name)) return part;
    auto built = Templates::Instantiate(resource);
    if (!built) {
        Log::Warn("ads", std::string("no template ") + resource + "; the ad is not drawn");
        return nullptr;
    }
    // The part takes the name that Find looks for above, so later calls reuse it. It starts
    // inactive, which lets the caller set texts and handlers before anything is visible.
    built->SetName(name);
    built->SetActive(false);
    return root->AddChild(std::move(built));
}

// Goes through root_ and not Root(), as the other queries and the hide calls do, so asking about
// or hiding a part never builds the overlay.
bool SimAdOverlay::Shown(const char* name) const {
    Node* root = root_.Get();
    Node* part = root ? root->Find(name) : nullptr;
    return part && part->ActiveSelf();
}

void SimAdOverlay::Hide(const char* name) {
    if (Node* root = root_.Get())
        if (Node* part = root->Find(name)) part->SetActive(false);
}

void SimAdOverlay::ShowCard(AdFormat format, double ends_at, std::function<void()> on_close,
                            std::function<void()> on_click) {
    Node* card = Part("card", kCardTemplate);
    OverlayView* view = ViewOf(Root());
    // Without a template there is no card, and neither callback will run.
    if (!card || !view) return;
    view->format = format;
    view->started_at = loop_.UnscaledTime();
    view->ends_at = ends_at;
    view->counting = true;
    const bool rewarded = format == AdFormat::Rewarded;
    if (Node* reward = card->Find("reward")) reward->SetActive(rewarded);
    SetKey(card, "reward/tf_reward", "ad_reward_wait");
    if (Node* done = card->Find("reward/img_done")) done->SetActive(false);
    // The nodes are reused, so the handlers of the previous show must go before the new ones are
    // added; otherwise one tap would also run the old callbacks.
    view->card_clicks.clear();
    OnClick(card, "btn_close", view->card_clicks, std::move(on_close));
    OnClick(card, "btn_play", view->card_clicks, std::move(on_click));
    card->SetActive(true);
    // Sets the ring, number and close button at once, without waiting for the next update. It
    // needs the format and times stored above.
    view->ShowCountdown();
    Root()->SetAsLastSibling();
}

void SimAdOverlay::MarkRewardEarned() {
    Node* root = root_.Get();
    Node* card = root ? root->Find("card") : nullptr;
    if (!card) return;
    SetKey(card, "reward/tf_reward", "ad_reward_done");
    if (Node* done = card->Find("reward/img_done")) done->SetActive(true);
    if (Node* wait = card->Find("reward/img_gift")) wait->SetActive(false);
}

void SimAdOverlay::HideCard() {
    if (OverlayView* view = ViewOf(root_.Get())) {
        view->card_clicks.clear();
        view->counting = false;
    }
    Hide("card");
}

void SimAdOverlay::ShowBanner(std::function<void()> on_click) {
    Node* banner = Part("banner", kBannerTemplate);
    OverlayView* view = ViewOf(Root());
    if (!banner || !view) return;
    view->banner_clicks.clear();
    OnClick(banner, "btn_play", view->banner_clicks, std::move(on_click));
    banner->SetActive(true);
    banner->SetSiblingIndex(0);  // under a card or the consent form
}

float SimAdOverlay::BannerHeight() const {
    Node* root = root_.Get();
    Node* banner = root ? root->Find("banner") : nullptr;
    return banner && banner->ActiveSelf() ? banner->size.y : 0;
}

void SimAdOverlay::HideBanner() {
    if (OverlayView* view = ViewOf(root_.Get())) view->banner_clicks.clear();
    Hide("banner");
}

void SimAdOverlay::ShowConsent(std::function<void(const std::string& answer)> on_answer) {
    Node* consent = Part("consent", kConsentTemplate);
    OverlayView* view = ViewOf(Root());
    if (!consent || !view) return;
    view->consent_clicks.clear();
    // Three buttons lead to one callback, so they share a single copy of it, which lives as long
    // as a connection holds it.
    auto answer = std::make_shared<std::function<void(const std::string&)>>(std::move(on_answer));
    const std::pair<const char*, const char*> buttons[] = {{"pop_consent/btn_agree", "agree"},
                                                           {"pop_consent/btn_refuse", "refuse"},
                                                           {"pop_consent/btn_close", "close"}};
    for (const auto& [path, word] : buttons)
        OnClick(consent, path, view->consent_clicks, [answer, w = std::string(word)] {
            if (*answer) (*answer)(w);
        });
    consent->SetActive(true);
    Root()->SetAsLastSibling();
}

void SimAdOverlay::HideConsent() {
    if (OverlayView* view = ViewOf(root_.Get())) view->consent_clicks.clear();
    Hide("consent");
}

}  // namespace wobble
