#include "shell/PopupBase.h"

#include <algorithm>
#include <string_view>

#include "platform/tween/Ease.h"
#include "platform/ui/Image.h"
#include "shell/BackManager.h"

namespace wobble {

namespace {

Image* DimImage(NodeHandle dim) {
    Node* n = dim.Get();
    return n ? n->GetComponent<Image>() : nullptr;
}

}  // namespace

void PopupBase::OnEnable() {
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
    n->SetActive(false);
    OnClose.Invoke();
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
        if (!c->IsDestroyed() && std::string_view(c->Name()).starts_with("pop_")) {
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
