/*
 * Runs the chick as a state machine with two drivers: Update moves it towards target, and the
 * ClipPlayer's finished clips choose the next state. Left alone it goes from happy to a short
 * stay, walks to a random spot and stays again. WalkTo sets lockWalk to suspend that wandering
 * until arrival. WashObject, a sibling node, eases towards the pet and reports touches and its end
 * through static events.
 */
#include "scene/Pet.h"

#include <algorithm>
#include <cmath>

#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Image.h"
#include "services/HapticManager.h"
#include "services/SoundManager.h"

namespace wobble {

std::function<bool()> Pet::fever_running;
Event<bool> WashObject::OnWashing;
Event<> WashObject::OnWashingComplete;

const char* PetStateLabel(PetState s) {
    switch (s) {
        case PetState::STAY:
            return "stay";
        case PetState::WALK:
            return "walk";
        case PetState::HAPPY:
            return "happy";
        case PetState::NEED:
            return "need";
        case PetState::SAD:
            return "sad";
        case PetState::FOOD:
            return "food";
        case PetState::WASHING:
            return "washing";
        case PetState::JUMP:
            return "jump";
        case PetState::AGG:
            return "agg";
        case PetState::HIT:
            return "hit";
        case PetState::NONE:
            break;
    }
    // NONE has no clip, so it maps to an empty label.
    return "";
}

ClipPlayer* Pet::Clip() const {
    Node* body = node()->Find("petCustom");
    return body ? body->GetComponent<ClipPlayer>() : nullptr;
}

void Pet::Play(const std::string& label) {
    if (ClipPlayer* c = Clip()) c->Play(label);
}

void Pet::OnEnable() {
    // Subscribed only while shown, so one finish is handled once however often the pet was hidden.
    if (ClipPlayer* c = Clip()) {
        // The callback holds a handle and looks the pet up again, so a finish that arrives after
        // the node is gone does nothing.
        on_finish_ = c->onFinish.Add([h = handle()](const std::string& label) {
            if (Node* n = h.Get())
                if (auto* pet = n->GetComponent<Pet>()) pet->OnAnimationFinished(label);
        });
    }
    // Cancelling first leaves at most one pending switch to HAPPY, even if the pet is shown twice
    // in quick succession.
    NodeTimers::Cancel(enter_happy_);
    enter_happy_ = NodeTimers::After(handle(), 0.0, [h = handle()] {
        if (Node* n = h.Get())
            if (auto* pet = n->GetComponent<Pet>()) pet->SetState(PetState::HAPPY);
    });
}

void Pet::OnDisable() {
    on_finish_.Disconnect();
    NodeTimers::Cancel(enter_happy_);
    StopCoroutine();
}

void Pet::StopCoroutine() {
    NodeTimers::Cancel(running_);
    // Zero means that no wait is pending; Update tests for it before starting a new one.
    running_ = 0;
}

void Pet::SetState(PetState v) {
    // HIT is handled before the same-state check, so a second hit during the first starts a new
    // clip. The target stays as it was, but the pet stands still because Update moves it in WALK
    // and WASHING alone.
    if (v == PetState::HIT) {
        static const char* kHits[] = {"hit_right", "hit_left", "hit_jump"};
        LastHitSequence = kHits[Random::Range(0, 2)];
        Play(LastHitSequence);
        state = PetState::HIT;
        StopCoroutine();
        return;
    }
    // Repeating the current state neither restarts its clip nor cancels the wait timer.
    if (v == state) return;
    state = v;
    Play(PetStateLabel(v));
    StopCoroutine();
    const float x = node()->position.x;
    switch (v) {
        // WALK leaves target alone because WalkTo sets it before changing the state. The default
        // branch, HAPPY and JUMP pin it to the present spot instead.
        case PetState::WALK:
            break;
        case PetState::HAPPY:
            SoundManager::GetInstance().PlaySFX("sound_chick", 2.0f, false, true, HapticManager::Level::None);
            target = x;
            break;
        case PetState::JUMP:
            SoundManager::GetInstance().PlaySFX("sound_chick", 2.0f, false, true,
                                                HapticManager::Level::Small);
            target = x;
            break;
        case PetState::WASHING:
            Flee();
            break;
        default:
            target = x;
            break;
    }
}

// Runs 0.7 of district in the facing direction, but turns round first when already beyond 0.8 of
// it on that side. With district 350, a pet at 300 facing right turns and heads for 300 - 245 =
// 55; one at 200 facing right would reach 445 and is held at 350.
void Pet::Flee() {
    float dir = isPetDirectionRight ? 1.0f : -1.0f;
    const float x = node()->position.x;
    if ((dir > 0 && x > 0.8f * district) || (dir < 0 && x < -0.8f * district)) {
        isPetDirectionRight = !isPetDirectionRight;
        dir = -dir;
    }
    SetTarget(std::clamp(x + district * dir * 0.7f, -district, district));
}

void Pet::SetTarget(float x) {
    target = x;
    Node& n = *node();
    // The sign mirrors the pet while fabs keeps its size, so repeated calls cannot flip it back by
    // accident.
    n.scale.x = (target < n.position.x ? -1.0f : 1.0f) * std::fabs(n.scale.x);
}

void Pet::RandomTarget() {
    SetTarget(Random::Range(-district, district));
}

void Pet::WalkTo(float x, std::function<void()> arrived) {
    StopCoroutine();
    lockWalk = true;
    onArrive = std::move(arrived);
    SetTarget(x);
    // A pet that is already walking just gets the new target, and its walk clip runs on without a
    // restart.
    if (state != PetState::WALK) SetState(PetState::WALK);
}

void Pet::SetHoldKey(bool hold) {
    if (Node* key = node()->Find("petCustom/body_root/face/hold_key")) key->SetActive(hold);
}

void Pet::Update(float dt_sec) {
    const bool fever = fever_running && fever_running();
    if (fever) {
        was_fever_ = true;
        // Entering STAY also cancels a pending wait, and the return below keeps the pet from
        // moving during the round.
        if (state != PetState::STAY) SetState(PetState::STAY);
        return;
    }
    if (was_fever_) {
        // The round is over: wander again instead of standing until tapped.
        was_fever_ = false;
        // Restarts wandering just for an idle pet; in another state, or with a wait already
        // running, something else will move it on.
        if (state == PetState::STAY && running_ == 0 && !lockWalk) StartWait();
    }
    if (state == PetState::WASHING) {
        // Set on each washing frame; StartWait puts the walking speed back.
        speed = kFleeSpeed;
        Walk(dt_sec);
    } else if (state == PetState::WALK) {
        Walk(dt_sec);
    }
}

void Pet::Walk(float dt_sec) {
    Node& n = *node();
    const float d = target - n.position.x;
    if (std::fabs(d) > 0.1f) {
        // Speed is in units per 1/60 second, so 1.7 means 102 units a second at any frame rate. A
        // 0.05 s frame moves 5.1 units, and the clamp below stops a long frame from overshooting
        // the target.
        const float step = speed * dt_sec * 60.0f;
        n.position.x += std::clamp(d, -step, step);
        return;
    }
    n.position.x = target;
    if (lockWalk) {
        // The lock is released and the callback moved out before it runs, so arrived may call
        // WalkTo again without its new target or callback being wiped.
        lockWalk = false;
        SetState(PetState::STAY);
        auto arrived = std::move(onArrive);
        onArrive = nullptr;
        if (arrived) arrived();
        return;
    }
    StartWait();
}

void Pet::StartWait() {
    if (lockWalk) return;
    // The state comes first because a change of state cancels running_; a timer started earlier
    // would be cancelled with it.
    SetState(PetState::STAY);
    speed = kWalkSpeed;
    running_ = NodeTimers::After(handle(), 1.0, [h = handle()] {
        Node* n = h.Get();
        auto* pet = n ? n->GetComponent<Pet>() : nullptr;
        if (!pet) return;
        // This timer has fired, so its id is cleared before SetState tries to cancel it.
        pet->running_ = 0;
        if (pet->lockWalk) return;
        pet->SetState(PetState::WALK);
        pet->RandomTarget();
    });
}

void Pet::OnAnimationFinished(const std::string& label) {
    // Listeners are told before the reaction below, so they receive the state that was current
    // when the clip ended.
    OnMotionFinish.Invoke(state);
    if (label == "hit_right" || label == "hit_left" || label == "hit_jump") {
        if (onGameUp) onGameUp();
        SetState(PetState::WALK);
        RandomTarget();
    } else if (label == "washing") {
        SetState(PetState::STAY);
    } else if (label == "food") {
        SetState(PetState::HAPPY);
    } else if (label == "happy") {
        StartWait();
    } else if (label == "walk" || label == "stay") {
        // Walk and stay loop by being played again at each finish.
        Play(label);
    }
}

void WashObject::StartTrace() {
    Node& n = *node();
    // The pet is looked up afresh at each start; without one the target stays empty and Update
    // does nothing.
    target = NodeHandle();
    if (Node* parent = n.Parent())
        if (Node* pet = parent->Find("pet")) target = pet->Handle();
    isEnable = true;
    time_start = Services::Loop().Time();
    n.position = {0, 600};
}

void WashObject::Update(float dt_sec) {
    Node* pet = target.Get();
    if (!isEnable || !pet) return;
    // Falls from 1 to 0 over kSeconds and doubles as the bar's fill: one second in, 1 - 1/4 =
    // 0.75.
    const float left = 1.0f - static_cast<float>(Services::Loop().Time() - time_start) * (1.0f / kSeconds);
    if (left <= 0) {
        OnWashingComplete.Invoke();
        node()->SetActive(false);
        return;
    }
    if (Node* bar = node()->Find("img_bar"))
        if (auto* img = bar->GetComponent<Image>()) img->fill_amount = left;
    Node& n = *node();
    // Easing fractions are clamped so a long frame lands on the pet instead of overshooting it.
    const float kx = std::min(dt_sec * 60.0f * 0.2f, 1.0f), ky = std::min(dt_sec * 60.0f * 0.1f, 1.0f);
    n.position.x += kx * (pet->position.x - n.position.x);
    n.position.y += ky * (pet->position.y + 200 - n.position.y);
    // Touching is judged by horizontal distance alone, from a point 15 left of the tool. With the
    // tool at 100 and the pet at 120, that point is 85, the gap 35 is under 60, and true is sent
    // because the tool is on the pet's left.
    if (std::fabs((n.position.x - 15) - pet->position.x) < 60)
        OnWashing.Invoke((n.position.x - 15) < pet->position.x);
}

void RegisterPetComponents() {
    Templates::RegisterComponent("Pet", [](Node& n, TemplateFields& f) {
        auto* pet = n.AddComponent<Pet>();
        pet->district = f.Float("district", 350);
    });
    Templates::RegisterComponent("WashObject",
                                 [](Node& n, TemplateFields&) { n.AddComponent<WashObject>(); });
}

}  // namespace wobble
