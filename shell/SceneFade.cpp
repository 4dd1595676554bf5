/*
 * Drives a single veil node, kept under the persistent root, through the phases Out, In and Idle.
 * Run finds or builds that node and stores the callback. Update then moves coverage_ frame by
 * frame and calls the callback at full cover, while Apply turns phase and coverage into the veil's
 * alpha and touch blocking.
 */
#include "shell/SceneFade.h"

#include <algorithm>

#include "platform/scene/World.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Image.h"

namespace wobble {

SceneFade* SceneFade::Existing() {
    Node* n = World::Get().PersistentRoot().Find(kObjectName);
    return n ? n->GetComponent<SceneFade>() : nullptr;
}

void SceneFade::Run(std::function<void()> load) {
    SceneFade* fade = Existing();
    if (!fade) {
        Node& n = World::Get().Persistent(kObjectName);
        n.stretch = true;
        Image* veil = n.AddComponent<Image>();
        veil->use_shape = true;
        fade = n.AddComponent<SceneFade>();
    }
    fade->node()->SetAsLastSibling();  // above the popups and anything else that persists
    fade->load_ = std::move(load);
    fade->phase_ = Phase::Out;
    fade->Apply();
}

void SceneFade::Update(float dt_sec) {
    dt_sec = std::max(0.0f, dt_sec);
    // Layers the new screen creates on the way in stay under the veil too.
    Node* self = node();
    if (Node* parent = self->Parent(); parent && parent->Child(parent->ChildCount() - 1) != self)
        self->SetAsLastSibling();
    if (phase_ == Phase::Out) {
        coverage_ = std::min(1.0f, coverage_ + dt_sec / kOutDuration_sec);
        if (coverage_ >= 1) {
            // The scene changes after this frame, under the full veil.
            auto load = std::move(load_);
            // The callback is moved out and the phase set to In before it runs, so a Run call made
            // from inside it can store its own callback and go back to Out without being
            // overwritten here.
            load_ = nullptr;
            phase_ = Phase::In;
            if (load) load();
        }
    } else if (phase_ == Phase::In) {
        coverage_ = std::max(0.0f, coverage_ - dt_sec / kInDuration_sec);
        if (coverage_ <= 0) phase_ = Phase::Idle;
    }
    Apply();
}

void SceneFade::Apply() {
    Image* veil = node()->GetComponent<Image>();
    if (!veil) return;
    Color c = VeilColour();
    // Both curves give 1 at full coverage, so changing curve there causes no jump in alpha.
    c.a = Evaluate(phase_ == Phase::Out ? Ease::OutQuad : Ease::InQuad, coverage_);
    veil->color = c;
    veil->raycast_target = phase_ == Phase::Out;
}

}  // namespace wobble
