/*
 * Runs the escape as a step machine on the game scene's root: Start attaches or reuses the
 * component, Begin locks the screen and prepares the key, and Update moves from Step to Step
 * through Go. Walks and the pet's motion report back by setting arrived_, which Go clears, so Go
 * has to come before the walk or subscription the new step waits for. From Step::Dark on, the
 * callbacks handed to Ending2Dark and ViewEnding2 carry the sequence to Done and give the screen
 * back through FinishEscape. The reward is paid in OnEnding2DarkComplete, which
 * MendInterruptedStoryEscape also calls for a run that stopped before it.
 */
#include "progression/EscapeSequence.h"

#include <cmath>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/Log.h"
#include "platform/PreferencesStore.h"
#include "platform/Services.h"
#include "platform/scene/Template.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "progression/CyclingRide.h"
#include "progression/Ending2Dark.h"
#include "progression/RewardFx.h"
#include "progression/ViewEnding2.h"
#include "scene/AutoScroller.h"
#include "scene/BallGame.h"
#include "scene/GameHud.h"
#include "scene/Pet.h"
#include "scene/SceneGame.h"
#include "services/NotificationManager.h"
#include "services/SoundManager.h"
#include "tutorial/TutoriHand.h"

namespace wobble {

namespace {
Pet* ThePet(SceneGame& scene) {
    Node* n = scene.node()->Find("scrollview/area/pet");
    return n ? n->GetComponent<Pet>() : nullptr;
}
DoorObject* TheDoor(SceneGame& scene) {
    Node* n = scene.node()->Find("scrollview/area/door");
    return n ? n->GetComponent<DoorObject>() : nullptr;
}
// Only the ScrollView depends on `on`. The AutoScroller is resumed and enabled either way, so the
// view follows both during the escape and after it.
void SetManualScroll(SceneGame& scene, bool on) {
    Node* sv = scene.node()->Find("scrollview");
    if (!sv) return;
    if (auto* s = sv->GetComponent<ScrollView>()) s->SetEnabled(on);
    if (auto* follow = sv->GetComponent<AutoScroller>()) {
        follow->ResumeFollow();
        follow->SetEnabled(true);
    }
}
void SetEnding2Hud(SceneGame& scene, bool hidden) {
    if (auto* hud = scene.node()->GetComponent<GameHud>()) hud->SetEnding2Hidden(hidden);
}
}  // namespace

void EscapeSequence::Start(SceneGame& scene, bool user) {
    Node* root = scene.node();
    auto* seq = root->GetComponent<EscapeSequence>();
    // A finished component stays on the root with step_ at Done and is reused. Any other step
    // means an escape is running, and returning before IsUserEscape is written keeps that run's
    // kind.
    if (seq && seq->step_ != Step::Done) return;
    if (!seq) seq = root->AddComponent<EscapeSequence>();
    GameData::IsUserEscape = user;
    seq->Begin();
}

// The area owns the key; callers get a plain pointer, and Begin keeps only a handle because the
// node can go away during the sequence.
Node* EscapeSequence::CreateKey(Node* area) {
    if (!area) return nullptr;
    auto key = Templates::Instantiate("Prefabs/UI/mc_key_temp");
    if (!key) {
        Log::Warn("escape", "no key template; the chick leaves without showing the key");
        return nullptr;
    }
    key->SetName("mc_key_temp");
    return area->AddChild(std::move(key));
}

bool EscapeSequence::MendInterruptedStoryEscape() {
    const int stage = GameData::IsClear();
    // Paid (the escape's level is held) but the reward never came: the run was stopped in between.
    // (The escape button exists from stage 2 on.)
    if (stage < 2 || stage >= 5 || UpgradeManager::GetLevel(UpgradeManager::kKey) <= 0) return false;
    Log::Info("escape", "completing a story escape that was paid but not rewarded (stage " +
                            std::to_string(stage) + ")");
    // The payout moves the stage to 5 only from above 3, so a run stopped at stage 2 or 3 is
    // raised to 4 first.
    GameData::SetIsClear(4);
    OnEnding2DarkComplete();
    return GameData::IsClear() == 5;
}

void EscapeSequence::BeginEscapeInputLock(SceneGame& scene) {
    scene.isEnableBack = false;
    scene.RemoveEvent();
    TutoriHand::GetInstance().SetBtnsMouseEnabled(false);
    TutoriHand::GetInstance().SetPhaseLock(true);
    SetEnding2Hud(scene, true);
    if (DoorObject* door = TheDoor(scene)) door->SetClickEnabled(false);
    SetManualScroll(scene, false);
}

// Undoes the lock, and also shows the option and attend mission buttons, which the lock itself
// does not touch. The back key comes last, once the scene's events are hooked up again.
void EscapeSequence::EndEscapeInputLock(SceneGame& scene) {
    SetEnding2Hud(scene, false);
    TutoriHand::GetInstance().SetBtnsMouseEnabled(true);
    TutoriHand::GetInstance().SetPhaseLock(false);
    if (DoorObject* door = TheDoor(scene)) door->SetClickEnabled(true);
    SetManualScroll(scene, true);
    scene.SetOptionButtonsActive(true);
    scene.SetAttendMissionActive(true);
    scene.InitEvent();
    scene.isEnableBack = true;
}

void EscapeSequence::OnEnding2DarkComplete() {
    if (GameData::IsUserEscape) {
        // The flag counts for one escape only; clearing it makes the next call take the story
        // branch unless Start sets it again.
        GameData::IsUserEscape = false;
        UpgradeManager::Escape();
        return;
    }
    GoldManager& wallet = GoldManager::GetInstance();
    // Earlier wallet changes are written before the batch opens, so they do not depend on its
    // commit.
    wallet.SavePending();
    PreferencesStore::Batch batch(Services::Prefs());
    wallet.AddKey(kStoryKeys);
    // Keys and stage go into one commit. Stage 4 becomes 5 together with the 10 keys, while stage
    // 3 or lower gets the keys and keeps its stage.
    if (GameData::IsClear() > 3) GameData::SetIsClear(5);
    if (!batch.Commit()) {
        Log::Error("escape", "the story escape's reward could not be saved; it is granted on the next start");
        wallet.Reload();
    }
}

// Both ways out of StartDark end here, with or without an ending view.
void EscapeSequence::FinishEscape(SceneGame& scene) {
    EndEscapeInputLock(scene);
    if (DoorObject* door = TheDoor(scene)) door->ResetDoorVisual();
    CyclingRide::CloseEnding(scene);
    scene.ApplyClearHud();
    NotificationManager::InitNotification();
}

void EscapeSequence::Begin() {
    SceneGame* scene = node()->GetComponent<SceneGame>();
    if (!scene) return;
    BeginEscapeInputLock(*scene);
    SoundManager& sound = SoundManager::GetInstance();
    sound.StopBGM();
    sound.PlaySFX("sound_healing");
    sound.PlaySFX("sound_applause");
    PopParticle::Create(node());

    Node* hook = node()->Find("scrollview/area/mc_key_ani");
    key_x_ = hook ? hook->position.x : 0;
    // Read once at the start: the key lands at this height even if the pet moves later.
    land_y_ = scene->pet_pos_y;
    Node* key = CreateKey(node()->Find("scrollview/area"));
    key_ = key ? key->Handle() : NodeHandle{};
    if (key) {
        // With the hook at y 400 the key starts at 232. It stays hidden until the shine on the
        // hook is over, when KeyShine swaps the two.
        key->position = {key_x_, (hook ? hook->position.y : land_y_) - kKeyDropBelowHook};
        key->SetActive(false);
    }
    if (hook) hook->SetActive(true);
    v_ = 0;
    Go(Step::KeyShine, 1);
}

// Call it after Go. Without a pet it counts as arrived at once, so the sequence goes on instead of
// waiting for a walk that cannot happen.
void EscapeSequence::Walk(float x) {
    SceneGame* scene = node()->GetComponent<SceneGame>();
    Pet* pet = scene ? ThePet(*scene) : nullptr;
    if (!pet) {
        arrived_ = true;
        return;
    }
    pet->WalkTo(x, [h = handle()] {
        if (auto* s = Resolve<EscapeSequence>(h)) s->arrived_ = true;
    });
}

// One handle serves all callbacks, since the sequence and SceneGame sit on the same root. Each
// callback resolves it again, so nothing runs on a scene that has gone.
void EscapeSequence::StartDark() {
    Ending2Dark* dark = Ending2Dark::Create(node());
    const NodeHandle h = handle();
    auto dimmed = [h] {
        if (auto* s = Resolve<SceneGame>(h)) s->HideEndingHud();
    };
    auto ended = [h] {
        auto* seq = Resolve<EscapeSequence>(h);
        auto* scene = Resolve<SceneGame>(h);
        if (!seq || !scene) return;
        seq->Go(Step::Ending);
        if (ViewEnding2* ending = ViewEnding2::Create(scene->node()->Find("scrollview/area/area_ending"))) {
            ending->Play([h] {
                auto* seq = Resolve<EscapeSequence>(h);
                auto* scene = Resolve<SceneGame>(h);
                if (!seq || !scene) return;
                seq->Go(Step::Done);
                FinishEscape(*scene);
            });
        } else {
            seq->Go(Step::Done);
            FinishEscape(*scene);
        }
    };
    // Without the dark view its three callbacks run right here: HUD hidden, reward paid, then the
    // ending. Leaving one out would lose the reward or keep the screen locked.
    if (!dark) {
        dimmed();
        OnEnding2DarkComplete();
        ended();
        return;
    }
    dark->Play(&EscapeSequence::OnEnding2DarkComplete, dimmed, ended);
}

void EscapeSequence::Update(float dt_sec) {
    SceneGame* scene = node()->GetComponent<SceneGame>();
    if (!scene) {
        step_ = Step::Done;
        return;
    }
    // A step's wait runs down first, and the step acts in the same frame in which the wait reaches
    // zero.
    if (wait_ > 0) {
        wait_ -= dt_sec;
        if (wait_ > 0) return;
    }
    Pet* pet = ThePet(*scene);
    Node* key = key_.Get();
    Node* door = scene->node()->Find("scrollview/area/door");
    const float door_x = door ? door->position.x : key_x_;
    switch (step_) {
        case Step::KeyShine:
            if (Node* hook = scene->node()->Find("scrollview/area/mc_key_ani")) hook->SetActive(false);
            if (key) key->SetActive(true);
            v_ = 0;
            Go(Step::KeyFall);
            return;
        case Step::KeyFall:
            if (key && key->position.y > land_y_) {
                // d is the frame time in sixtieths of a second, and v_ grows by it. At 60 fps the
                // key falls 1, then 2, then 3 units per frame, and std::max stops it exactly at
                // land_y_. Without a key the step lands at once.
                const float d = dt_sec * 60;
                v_ += d;
                key->position.y = std::max(key->position.y - d * v_, land_y_);
                if (key->position.y > land_y_) return;
            }
            SoundManager::GetInstance().PlaySFX("sound_key");
            Go(Step::KeyLanded, 1.5f);
            return;
        case Step::KeyLanded:
            // Go first, then Walk: Walk can set arrived_ immediately, and a Go after it would
            // clear the flag and leave the step waiting forever.
            Go(Step::WalkToKey);
            Walk(key_x_);
            return;
        case Step::WalkToKey:
            if (!arrived_) return;
            if (key) key->Destroy();
            key_ = {};
            if (pet) pet->SetHoldKey(true);
            // Up to stage 4 the bottom key button gets its unlock effect and a count of 1; from
            // stage 5 on it is left as it is.
            if (GameData::IsClear() <= 4) {
                scene->FxUnlock(scene->node()->Find("btns_bottom/btn_key"));
                if (Node* tf = scene->node()->Find("btns_bottom/btn_key/image/viewKey/tf_key"))
                    if (auto* t = tf->GetComponent<Text>()) t->text = "1";
            }
            Go(Step::WalkToDoor);
            // With the door at x 600 the chick stops at 490, and WalkOut later takes it to 580.
            Walk(door_x - kBeforeDoor);
            return;
        case Step::WalkToDoor:
            if (!arrived_) return;
            Go(Step::BeforeDoor, 1);
            return;
        case Step::BeforeDoor:
            if (auto* d = TheDoor(*scene)) d->Shake();
            Go(Step::DoorShake, 0.5f);
            return;
        case Step::DoorShake:
            if (pet) pet->SetHoldKey(false);
            if (auto* d = TheDoor(*scene)) d->Open();
            SoundManager::GetInstance().PlaySFX("door");
            Go(Step::DoorOpen, 0.5f);
            return;
        case Step::DoorOpen:
            // Go clears arrived_ before the listener exists, and the listener is added before the
            // state changes, so even a motion that ends at once is noticed.
            Go(Step::Happy);
            happy_waited_ = 0;
            if (pet) {
                motion_ = pet->OnMotionFinish.Add([h = handle()](PetState st) {
                    if (auto* s = Resolve<EscapeSequence>(h); s && st == PetState::HAPPY) s->arrived_ = true;
                });
                pet->SetState(PetState::HAPPY);
            }
            return;
        case Step::Happy:
            happy_waited_ += dt_sec;
            // Without a pet nothing sets arrived_ here, so the 4 seconds alone end the step.
            if (!arrived_ && happy_waited_ < kHappyFallback_sec) return;
            // A happy motion that finishes late would otherwise set arrived_ during WalkOut and
            // cut that walk short.
            motion_.Disconnect();
            Go(Step::WalkOut);
            Walk(door_x - kBeforeDoor + kThroughDoor);
            return;
        case Step::WalkOut:
            if (!arrived_) return;
            // Dark is set before StartDark because StartDark can run through to Done in the same
            // call; the other order would overwrite Done and keep the sequence from ever ending.
            Go(Step::Dark);
            StartDark();
            return;
        case Step::Dark:
        case Step::Ending:
        case Step::Done:
            return;
    }
}

void EscapeSequence::OnDestroy() {
    motion_.Disconnect();
}

}  // namespace wobble
