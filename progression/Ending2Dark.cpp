/*
 * Runs the darkening as a small state machine: Play stores three callbacks and resets the visuals,
 * and Update then goes through fade, animation and tap. Each callback fires at the end of its own
 * step, so the caller can swap what lies behind the black screen before the chick's animation
 * starts. The button only sets a flag, which Update reads once it waits for the tap.
 */
#include "progression/Ending2Dark.h"

#include "platform/Log.h"
#include "platform/scene/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "progression/EndingArea.h"
#include "scene/MovieClipObject.h"

namespace wobble {

namespace {
void Show(const NodeHandle& h, bool on) {
    if (Node* n = h.Get()) n->SetActive(on);
}
}  // namespace

Ending2Dark* Ending2Dark::Create(Node* parent) {
    if (!parent) return nullptr;
    auto made = Templates::Instantiate("Prefabs/UI/Ending2Dark");
    if (!made) return nullptr;
    Node* n = parent->AddChild(std::move(made));
    n->SetAsLastSibling();
    auto* dark = n->GetComponent<Ending2Dark>();
    // The template may already carry the component. Adding one only when it is missing avoids two
    // of them driving the same nodes.
    return dark ? dark : n->AddComponent<Ending2Dark>();
}

void Ending2Dark::Awake() {
    Node& root = *node();
    if (Node* d = root.Find("dimmed")) dimmed = d->GetComponent<Image>();
    if (Node* m = root.Find("mc_ending2_dark")) {
        mc = m->GetComponent<MovieClipObject>();
        // Two nodes share this name: one inside the animation, kept hidden while
        // suppressInternalDark1 is set, and one directly under the root, shown once the animation
        // is over.
        if (Node* in = m->Find("@mc_ending2_dark_1")) dark1Internal = in->Handle();
        if (Node* rider = m->Find("pet_state_bicycle/anchor"))
            EndingArea::AddPet(*rider, "pet_state_bicycle", "cycle", false);
    }
    if (Node* clone = root.Find("@mc_ending2_dark_1")) dark1Clone = clone->Handle();
    if (Node* b = root.Find("btn_click")) btn_click = b->Handle();
    if (!dimmed || !mc) Log::Warn("ending", root.Path() + " lacks its dimmed image or animation");
}

void Ending2Dark::Play(std::function<void()> on_complete_reward, std::function<void()> on_dimmed,
                       std::function<void()> on_end) {
    on_reward_ = std::move(on_complete_reward);
    on_dimmed_ = std::move(on_dimmed);
    on_end_ = std::move(on_end);
    clicked = false;
    Show(dark1Internal, false);
    Show(dark1Clone, false);
    Show(btn_click, false);
    // Drops the subscription of an earlier Play before a new one is made. If the button is
    // missing, click_ stays empty and only a direct OnClick call can move things on.
    click_ = {};
    if (Node* b = btn_click.Get())
        if (auto* button = b->GetComponent<Button>())
            click_ = button->onClick.Add([h = handle()] {
                if (auto* d = Resolve<Ending2Dark>(h)) d->OnClick();
            });
    if (dimmed) {
        dimmed->node()->SetActive(true);
        dimmed->color = {0, 0, 0, 0};
    }
    if (mc) mc->GoToAndStop(1, "default");
    fade_ = 0;
    step_ = Step::Fading;
}

void Ending2Dark::Update(float dt_sec) {
    // Repeated on every update, because hiding the node once in Play would not hold if something
    // switched it on again during the animation.
    if (suppressInternalDark1) {
        if (Node* in = dark1Internal.Get(); in && in->ActiveSelf()) in->SetActive(false);
    }
    switch (step_) {
        case Step::Idle:
            return;
        case Step::Fading:
            // Capped at kFade_sec so that the last frame gives an alpha of exactly 1. From 1.9 s,
            // a frame of 0.1 s ends at 1.9166666 and not at 2.0.
            fade_ = std::min(kFade_sec, fade_ + dt_sec);
            if (dimmed) dimmed->color.a = fade_ / kFade_sec;
            if (fade_ < kFade_sec) return;
            // Runs at full black, before the animation starts, so changes to the room behind the
            // image are not seen.
            if (auto dimmed_cb = std::move(on_dimmed_)) dimmed_cb();
            movie_.PlayAndWait(mc, kMovieFallback_sec);
            step_ = Step::Movie;
            return;
        case Step::Movie:
            if (!movie_.Update(dt_sec)) return;
            // The reward is granted before the button appears, so a tap on it cannot end the
            // presentation ahead of the reward.
            if (auto reward = std::move(on_reward_)) reward();
            Show(dark1Clone, true);
            Show(btn_click, true);
            step_ = Step::WaitTap;
            return;
        case Step::WaitTap:
            if (!clicked) return;
            click_ = {};
            step_ = Step::Idle;
            node()->Destroy();
            if (auto done = std::move(on_end_)) done();
            return;
    }
}

}  // namespace wobble
