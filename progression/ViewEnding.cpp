/*
 * Runs a timed ending ride as a chain of clip events. Play resets the per-play flags, wires the
 * clip's events to this component and starts the "skip" state; the end of that state, or a time
 * limit, sets completed. Update then calls Finish, the interstitial's callback calls Close, and
 * Update fades the view out, destroys the node and calls on_end. Callbacks that reach back into
 * the view resolve a node handle first, so they do nothing once it is gone.
 */
#include "progression/ViewEnding.h"

#include "economy/GameData.h"
#include "monetisation/AdMobManager.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/anim/Clip.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "progression/EndingArea.h"
#include "progression/RewardFx.h"
#include "scene/AnimationEventHandler.h"
#include "scene/MovieClipObject.h"
#include "scene/SceneGame.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/HapticManager.h"
#include "services/SoundManager.h"
#include "shell/GameSceneManager.h"

namespace wobble {

namespace {
constexpr const char* kClipPath = "ending/ending";
constexpr const char* kCanPath = "ending/ending/can_auto/anchor/can_auto/can_big";
}  // namespace

ViewEnding* ViewEnding::Create(Node* areaEnding) {
    return EndingArea::Create<ViewEnding>(areaEnding, "Prefabs/UI/ViewEnding");
}

void ViewEnding::Awake() {
    if (Node* mc = node()->Find(kClipPath)) {
        mc_ending = mc->GetComponent<ClipPlayer>();
        animHandler = mc->GetComponent<AnimationEventHandler>();
        // Clip events reach this view only through the handler, so one is added when the clip's
        // node carries none.
        if (mc_ending && !animHandler) animHandler = mc->AddComponent<AnimationEventHandler>();
    }
    if (!mc_ending) Log::Warn("ending", node()->Path() + "/" + kClipPath + " has no clip");
    if (Node* can = node()->Find(kCanPath)) can_big = can->GetComponent<MovieClipObject>();
    if (Node* rider = node()->Find("ending/ending/rider")) EndingArea::AddPet(*rider, "pet", "cycle", true);
}

void ViewEnding::Play(std::function<void()> on_end) {
    on_end_ = std::move(on_end);
    completed = false;
    paid_ = false;
    finishing_ = false;
    closing_ = false;
    playing_ = true;
    EndingArea::SetAlpha(*node(), 0);
    elapsed_ = 0;
    // Drops the listeners of an earlier play, so a second Play does not handle each event twice.
    events_.clear();
    GameSceneManager::GetInstance().SetSceneName("ending");
    if (animHandler) {
        const NodeHandle h = handle();
        events_.emplace_back(animHandler->OnEvent.Add([h](const std::string& e) {
            if (auto* v = Resolve<ViewEnding>(h)) v->OnEvent(e);
        }));
        events_.emplace_back(animHandler->OnFinish.Add([h](const std::string& s) {
            if (auto* v = Resolve<ViewEnding>(h)) v->OnFinish(s);
        }));
        events_.emplace_back(animHandler->OnSoundStart.Add([h](const std::string& s) {
            if (auto* v = Resolve<ViewEnding>(h)) v->OnSoundStart(s);
        }));
        events_.emplace_back(animHandler->OnSoundStop.Add([h](const std::string& s) {
            if (auto* v = Resolve<ViewEnding>(h)) v->OnSoundStop(s);
        }));
    }
    SoundManager& sound = SoundManager::GetInstance();
    sound.PlaySFX("sound_chick", 2, false, true, HapticManager::Level::None);
    sound.PlayBGM("sound_ending", 1, true);
    NodeTimers::After(handle(), 0.75, [] { SoundManager::GetInstance().PlaySFX("sound_knock", 2); });
    const SceneGame* game = SceneGame::GetInstance();
    // Read once per play, so the can's frame and the later reward agree even if the game's state
    // changes mid-ride. Without a game the ride counts as not premium.
    premium_ = game && game->IsPremium();
    limit_ = kEndGrace_sec;
    if (mc_ending) {
        mc_ending->Play("skip");
        // Frames divided by frames per second give the length: 240 frames at 30 fps add 8 s to the
        // 1 s grace, so the limit is 9 s. Without a clip the limit stays at the grace alone.
        if (mc_ending->GetClip()) limit_ += mc_ending->FrameCount("skip") / mc_ending->GetClip()->fps;
    }
    if (can_big) can_big->GoToAndStop(premium_ ? kCanFramePremium : kCanFrameNormal, "default");
}

double ViewEnding::GetValue() {
    if (paid_) return 0;
    // Set before the payout, so an event raised during it already finds this play paid.
    paid_ = true;
    const double v = GameData::SavaCan();
    FXCan(v, premium_);
    return v;
}

void ViewEnding::FXCan(double v, bool premium) {
    if (premium) {
        for (int i = 0; i < 5; ++i) {
            // The offsets centre the random point: x falls between -180 and 180, y between 80 and
            // -320. With v = 1000 each of the five points shows 200.
            const float x = Random::Range(100.0f, 500.0f) - 320, y = -(Random::Range(400.0f, 800.0f) - 480);
            FxFlyCan::Play(v / 5, Vec2{x, y}, HapticManager::Level::Small);
            if (FXGold* label = FXGold::Create(x, y)) {
                label->SetValue(v / 5);
                label->node()->scale = {2, 2};
            }
        }
        return;
    }
    FxFlyCan::Play(v, Vec2{0, 80}, HapticManager::Level::Small);
    if (FXGold* label = FXGold::Create(0, 80)) {
        label->SetValue(v);
        label->node()->scale = {3, 3};
    }
}

void ViewEnding::OnEvent(const std::string& name) {
    if (name == "Hit") HapticManager::Play(HapticManager::Level::Medium);
    if (name == "UI") GetValue();
}

void ViewEnding::OnFinish(const std::string& state) {
    // The end of "start" only leads into "skip"; of the two states, only "skip" marks the ride as
    // over.
    if (state == "start" && mc_ending) mc_ending->Play("skip");
    if (state == "skip") completed = true;
}

void ViewEnding::OnSoundStart(const std::string& name) {
    SoundManager& sound = SoundManager::GetInstance();
    if (name == "saw") sound.PlaySFX("saw", 1);
    if (name == "knock") sound.PlaySFX("sound_knock", 2);
    if (name == "ending_bgm") sound.PlayBGM("sound_ending", 1, true);
}

void ViewEnding::OnSoundStop(const std::string& name) {
    if (name == "saw") SoundManager::GetInstance().Stop("saw");
}

void ViewEnding::Update(float dt_sec) {
    EndingArea::CoverCanvas(*node());
    elapsed_ += dt_sec;
    if (closing_) {
        fade_out_ += dt_sec;
        EndingArea::SetAlpha(*node(), 1 - fade_out_ / EndingArea::kFadeOut_sec);
        if (fade_out_ < EndingArea::kFadeOut_sec) return;
        playing_ = false;
        node()->Destroy();
        // Moved into a local first, so the member no longer owns the callback while it runs; an
        // empty one is skipped. OnDestroy clears on_end_, so this relies on Destroy not running it
        // before this line.
        if (auto done = std::move(on_end_)) done();
        return;
    }
    EndingArea::SetAlpha(*node(), elapsed_ / EndingArea::kFadeIn_sec);
    // Sets the same flag as the clip's own end, so both ways out pass through Finish.
    if (!completed && elapsed_ >= limit_) {
        Log::Warn("ending",
                  "the ride's clip never reported its end; ending it after " + std::to_string(limit_) + " s");
        completed = true;
    }
    if (completed && !finishing_) Finish();
}

void ViewEnding::Finish() {
    // Set before the ad request, because Update keeps running until the callback comes and would
    // otherwise ask again each frame.
    finishing_ = true;
    // The ad placements decide whether an interstitial shows (stage, pacing, ads on, one loaded).
    AdMobManager::ShowPlacementInterstitial([h = handle()] {
        if (auto* v = Resolve<ViewEnding>(h)) v->Close();
    });
}

void ViewEnding::Close() {
    // A repeated callback would restart the fade, and one after the end has nothing left to close.
    if (!playing_ || closing_) return;
    closing_ = true;
    fade_out_ = 0;
    // Disconnected before the sounds are stopped: during the fade a late "UI" event could still
    // pay, and a late sound event could start what is stopped below.
    events_.clear();
    SoundManager& sound = SoundManager::GetInstance();
    sound.StopBGM();
    sound.Stop("saw");
    sound.StopCandropLoop();
    FirebaseAnalyticsManager::Log("ending2-retry");
}

void ViewEnding::OnDestroy() {
    events_.clear();
    // A view destroyed before its fade has finished drops on_end without calling it.
    on_end_ = nullptr;
    // Gone with its scene mid-ride: its music must not play on (by name: the next scene's may have begun).
    if (playing_ && !closing_) {
        SoundManager& sound = SoundManager::GetInstance();
        sound.Stop("sound_ending");
        sound.Stop("saw");
        sound.StopCandropLoop();
    }
}

}  // namespace wobble
