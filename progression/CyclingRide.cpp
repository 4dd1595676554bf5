/*
 * Takes the chick from the room into the cycling presentation and back, as a component on the game
 * scene's root driven by Update. The step moves from waiting for the chick to stand still, through
 * the fall, to the ride, whose end callback sets Done and calls CloseEnding. Hiding the room and
 * closing the ending are static because the escape ending uses them as well, without a CyclingRide
 * of its own.
 */
#include "progression/CyclingRide.h"

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "platform/Log.h"
#include "progression/ViewEnding.h"
#include "scene/Pet.h"
#include "scene/SceneGame.h"
#include "services/SoundManager.h"
#include "shell/GameSceneManager.h"
#include "tutorial/TutoriHand.h"

namespace wobble {

namespace {
void Show(Node* root, const char* path, bool on) {
    if (Node* n = root->Find(path)) n->SetActive(on);
}
Node* PetNode(SceneGame& scene) {
    return scene.node()->Find("scrollview/area/pet");
}
}  // namespace

void CyclingRide::Start(SceneGame& scene) {
    Node* root = scene.node();
    // The component stays on the root after a ride, so its presence alone does not mean that one
    // is running. Only a step other than Done does.
    if (auto* running = root->GetComponent<CyclingRide>(); running && running->step_ != Step::Done) return;
    if (auto* old = root->GetComponent<CyclingRide>()) {
        // Leaving Done makes WantsUpdate true again. Both counters must be cleared, or the new run
        // would begin with the old waiting time and falling speed.
        old->step_ = Step::WaitStay;
        old->waited_ = old->v_ = 0;
    } else {
        root->AddComponent<CyclingRide>();
    }
    scene.isEnableBack = false;
}

void CyclingRide::SetEndingPresentationHidden(SceneGame& scene, bool hidden) {
    Node* root = scene.node();
    for (const char* path : {"scrollview/area/map", "scrollview/area/door", "scrollview/area/can",
                             "UI/tf_name", "UI/ui_state", "UI/ui_left", "btns_bottom", "bg_ui"})
        Show(root, path, !hidden);
    TutoriHand::GetInstance().SetPhaseLock(hidden);
    // The can pile is not simply switched on with the rest: bringing the room back goes through
    // GoldManager, while hiding is done directly.
    if (Node* pile = root->Find("scrollview/area/mc_can_pile")) {
        if (hidden)
            pile->SetActive(false);
        else
            GoldManager::GetInstance().UpdateCanBG();
    }
    scene.SetOptionButtonsActive(!hidden);
    scene.SetAttendMissionActive(!hidden);
}

void CyclingRide::CloseEnding(SceneGame& scene) {
    scene.state_game = GameState::NONE;
    scene.isEnableBack = true;
    Show(scene.node(), "scrollview/area/bg_black", false);
    SetEndingPresentationHidden(scene, false);
    scene.ApplyClearHud();
    if (Node* pet = PetNode(scene)) {
        // The fall moved the chick below kDropBelow and switched it off, so both its position and
        // its active flag have to be restored here.
        pet->position = {scene.pet_pos_x, scene.pet_pos_y};
        pet->SetActive(true);
        if (auto* p = pet->GetComponent<Pet>()) p->SetState(PetState::HAPPY);
    }
    GameSceneManager::GetInstance().SetSceneName("game");
    SoundManager::GetInstance().PlayBGM("sound_bgm_title", 0.3f, true);
}

void CyclingRide::Update(float dt_sec) {
    auto* scene = node()->GetComponent<SceneGame>();
    Node* pet = scene ? PetNode(*scene) : nullptr;
    if (!scene || !pet) {
        Log::Warn("ending", "the cycling ride lost its scene or chick");
        step_ = Step::Done;
        return;
    }
    switch (step_) {
        case Step::WaitStay: {
            waited_ += dt_sec;
            auto* p = pet->GetComponent<Pet>();
            // The wait ends when the chick reaches STAY, when it has no Pet component, or after 5
            // seconds, so a chick that never settles cannot block the ride.
            if (p && p->State() != PetState::STAY && waited_ < kWaitStay_sec) return;
            Show(node(), "scrollview/area/bg_black", true);
            SetEndingPresentationHidden(*scene, true);
            SoundManager::GetInstance().StopBGM();
            v_ = 0;
            step_ = Step::Drop;
            return;
        }
        case Step::Drop:
            // Moves by the speed of the previous frame, then speeds up. With frames of 0.1 s the
            // first moves nothing and leaves v_ at -4.5, and the second moves the chick by -4.5 *
            // 0.1 * 45 = -20.25.
            pet->position.y += v_ * dt_sec * 45;
            v_ -= dt_sec * 45;
            if (pet->position.y >= kDropBelow) return;
            pet->SetActive(false);
            // Set before Play is called, so the callback's Done is not overwritten even if it runs
            // at once.
            step_ = Step::Ride;
            if (ViewEnding* ride = ViewEnding::Create(node()->Find("scrollview/area/area_ending"))) {
                ride->Play([h = handle()] {
                    if (auto* r = Resolve<CyclingRide>(h)) r->step_ = Step::Done;
                    if (auto* s = Resolve<SceneGame>(h)) CloseEnding(*s);
                });
            } else {
                // Without a presentation no callback will come, so the room is restored here.
                // Otherwise it would stay hidden with the back key blocked.
                step_ = Step::Done;
                CloseEnding(*scene);
            }
            return;
        case Step::Ride:
        case Step::Done:
            return;
    }
}

}  // namespace wobble
