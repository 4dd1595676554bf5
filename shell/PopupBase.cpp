#include "shell/PopupBase.h"

#include <algorithm>
#include <string_view>

#include "platform/render/RenderContext.h"
#include "platform/render/SceneRenderer.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Image.h"
#include "shell/BackManager.h"

namespace wobble {

namespace {

Image* DimImage(NodeHandle dim) {
    Node* n = dim.Get();
    return n ? n->GetComponent<Image>() : nullptr;
}

// Draws a closed popup where it was, shrinking its panel and fading it all, then removes itself. It
// has no size and no hit target, so touches reach what is below at once.
class PopupExit : public Component, public Drawable {
public:
    PopupExit(NodeHandle popup, NodeHandle panel) : popup_(popup), panel_(panel) {}
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override {
        elapsed_sec_ += std::max(0.0f, dt_sec);
        Node* popup = popup_.Get();
        if (elapsed_sec_ >= PopupBase::kCloseDuration_sec || !popup || popup->ActiveSelf()) node()->Destroy();
    }
    void Draw(RenderContext& ctx, const Affine&, float alpha) override {
        Node* popup = popup_.Get();
        if (!popup || popup->ActiveSelf() || !popup->Parent()) return;
        const float t = std::min(1.0f, elapsed_sec_ / PopupBase::kCloseDuration_sec);
        // The scale is lent to the panel for this drawing only, so the popup keeps its resting size.
        Node* panel = panel_.Get();
        const Vec2 rest = panel ? panel->scale : Vec2{1, 1};
        if (panel) panel->scale = rest * (1 + (PopupBase::kCloseEndScale - 1) * Evaluate(Ease::InQuad, t));
        SceneRenderer::DrawAsShown(*popup, popup->Parent()->WorldMatrix(),
                                   alpha * (1 - Evaluate(Ease::OutQuad, t)), ctx);
        if (panel) panel->scale = rest;
    }

private:
    NodeHandle popup_;
    NodeHandle panel_;
    float elapsed_sec_ = 0;
};

}  // namespace

void PopupBase::OnEnable() {
    StopCloseAnimation();  // opened again while the exit was still showing
    // The action looks the popup up through its node, so it cannot outlive it.
    const NodeHandle self = handle();
    BackManager::GetInstance().AddEvent(self, [self] {
        if (Node* n = self.Get())
            if (auto* popup = n->GetComponent<PopupBase>()) popup->OnBackPressed();
    });
    OnEnableChild();
}

void PopupBase::OnDisable() {
    // Hidden half-way through the entry, it must come back at its resting size.
    if (animating_) {
        animating_ = false;
        ApplyAnimation(1);
    }
    // Existing(): while the world is torn down the stack may already be gone and must not be rebuilt.
    if (BackManager* back = BackManager::Existing()) back->RemoveEvent(handle());
    OnDisableChild();
}

void PopupBase::Open() {
    Node* n = node();
    n->SetAsLastSibling();
    n->SetActive(true);
    if (!n->ActiveInHierarchy()) return;  // its layer is hidden: nothing to animate
    FindAnimatedParts();
    elapsed_sec_ = 0;
    animating_ = true;
    ApplyAnimation(0);
}

void PopupBase::Close() {
    Node* n = node();
    if (!n->ActiveSelf()) return;
    const bool shown = n->ActiveInHierarchy();
    n->SetActive(false);
    // Before OnClose, so a listener that opens the popup again finds the exit to cancel.
    if (shown) StartCloseAnimation();
    OnClose.Invoke();
}

void PopupBase::StartCloseAnimation() {
    Node* n = node();
    Node* layer = n->Parent();
    if (!layer || n->IsDestroyed()) return;
    StopCloseAnimation();
    FindAnimatedParts();
    // Only a real panel shrinks; a popup that is all panel (a full-screen sheet) only fades.
    const NodeHandle panel = panel_.Get() != n ? panel_ : NodeHandle();
    auto exit = std::make_unique<Node>("[exit] " + n->Name());
    exit->AddComponent<PopupExit>(n->Handle(), panel);
    closing_ = layer->AddChild(std::move(exit), n->SiblingIndex() + 1)->Handle();
}

void PopupBase::StopCloseAnimation() {
    if (Node* exit = closing_.Get()) exit->Destroy();
    closing_ = NodeHandle();
}

void PopupBase::OnBackPressed() {
    if (useBackButton) Close();
}

void PopupBase::Update(float dt_sec) {
    if (!animating_) return;
    elapsed_sec_ += std::max(0.0f, dt_sec);
    const float progress = std::min(1.0f, elapsed_sec_ / kOpenDuration_sec);
    if (progress >= 1) animating_ = false;
    ApplyAnimation(progress);
}

void PopupBase::FindAnimatedParts() {
    if (parts_found_ && panel_.Alive()) return;
    parts_found_ = true;
    Node& self = *node();
    Node* panel = &self;
    for (std::size_t i = 0; i < self.ChildCount(); ++i) {
        Node* c = self.Child(i);
        const std::string_view name = c->Name();
        if (!c->IsDestroyed() && (name.starts_with("pop_") || name == "root")) {
            panel = c;
            break;
        }
    }
    panel_ = panel->Handle();
    panel_rest_scale_ = panel->scale;
    Node* dim = self.Find("btn_dimmed");
    if (!dim) dim = self.Find("img_dimmed");
    dim_ = dim ? dim->Handle() : NodeHandle();
    if (Image* img = DimImage(dim_)) dim_rest_alpha_ = img->color.a;
}

void PopupBase::ApplyAnimation(float progress) {
    const float s = kOpenStartScale + (1 - kOpenStartScale) * Evaluate(Ease::OutBack, progress);
    if (Node* panel = panel_.Get()) panel->scale = panel_rest_scale_ * (progress >= 1 ? 1.0f : s);
    if (Image* img = DimImage(dim_)) img->color.a = dim_rest_alpha_ * Evaluate(Ease::OutQuad, progress);
}

}  // namespace wobble
