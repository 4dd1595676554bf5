/*
 * Runs a two-stage ending driven by step_, which goes from Idle through Videos and Message to
 * Closing and back to Idle. Play starts the video wall, whose end calls ShowMessage; that shows
 * the message layout and schedules the key effect, the hops and the rain. A tap only sets clicked,
 * and Update acts on it in the Message step, then fades the view out and reports the end.
 * Callbacks that reach back into the view resolve a node handle first.
 */
#include "progression/ViewEnding2.h"

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "fever/FeverRain.h"
#include "platform/Log.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "progression/EndingArea.h"
#include "progression/EndingChickVideos.h"
#include "progression/RewardFx.h"
#include "scene/GameHud.h"
#include "services/CouponManager.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"
#include "shell/GameSceneManager.h"

namespace wobble {

ViewEnding2* ViewEnding2::Create(Node* areaEnding) {
    return EndingArea::Create<ViewEnding2>(areaEnding, "Prefabs/UI/ViewEnding2");
}

void ViewEnding2::Awake() {
    Node& root = *node();
    dimmed = root.Find("dimmed");
    if (Node* m = root.Find("movie_chicks")) {
        movieChicks = m->GetComponent<EndingChickVideos>();
        if (!movieChicks) movieChicks = m->AddComponent<EndingChickVideos>();
    }
    ending2 = root.Find("ending2");
    if (ending2) {
        btn_ask_done = ending2->Find("btn_ask_done");
        if (Node* t = ending2->Find("tf_msg")) tf_msg = t->GetComponent<Text>();
        txt_ending_coupon = ending2->Find("txt_ending_coupon");
        if (Node* stay = ending2->Find("pet_anchor"))
            EndingArea::AddPet(*stay, "pet_state_stay", "happy", true);
    }
    rainParent = root.Find("rain");
    // Only logs: later code tests these pointers before use, and without movieChicks Play goes
    // straight to ShowMessage.
    if (!ending2 || !movieChicks || !rainParent)
        Log::Warn("ending", root.Path() + " lacks part of its layout");
}

void ViewEnding2::Play(std::function<void()> on_end) {
    on_end_ = std::move(on_end);
    clicked = false;
    rain_dropped_ = 0;
    GameSceneManager::GetInstance().SetSceneName("ending2");
    if (dimmed) dimmed->SetActive(true);
    if (ending2) ending2->SetActive(false);
    // Cleared separately from the new connection, so a listener from an earlier play is gone even
    // when no button is found.
    click_ = {};
    if (auto* b = btn_ask_done ? btn_ask_done->GetComponent<Button>() : nullptr)
        click_ = b->onClick.Add([h = handle()] {
            if (auto* v = Resolve<ViewEnding2>(h)) v->OnClickDone();
        });
    // Right after a player escape the upgrades are back at zero: one early drop keeps the room alive.
    if (UpgradeManager::GetLevel(UpgradeManager::kQuality1) == 0) DropRain();
    // Must come before ShowMessage or PlayAndWait is called, because ShowMessage returns at once
    // in any other step. It also turns Update on through WantsUpdate.
    step_ = Step::Videos;
    if (!movieChicks) {
        ShowMessage();
        return;
    }
    movieChicks->node()->SetActive(true);
    movieChicks->PlayAndWait(kVideoWall_sec, [h = handle()] {
        if (auto* v = Resolve<ViewEnding2>(h)) v->ShowMessage();
    });
}

void ViewEnding2::ShowMessage() {
    // The wall's callback may come after a direct call has already shown the message. The step
    // test makes that second call do nothing, so the timers below are not scheduled twice.
    if (step_ != Step::Videos) return;
    step_ = Step::Message;
    if (movieChicks) {
        movieChicks->StopAll();
        movieChicks->node()->SetActive(false);
    }
    if (ending2) ending2->SetActive(true);
    if (GameHud* hud = GameHud::Instance()) hud->ShowEnding2ProductionHud();
    SoundManager& sound = SoundManager::GetInstance();
    sound.PlayBGM("sound_killing", 1, true);
    sound.PlaySFX("sound_walzer", 2);
    const int n = GoldManager::GetInstance().GotKeys();
    if (tf_msg) tf_msg->SetText(LocalizingManager::GetStr("gameui_ending2_key", n));
    if (txt_ending_coupon) {
        const bool unused = CouponManager::IsEnable(kThankYouCoupon);
        txt_ending_coupon->SetActive(unused);
        if (auto* hint = txt_ending_coupon->GetComponent<Text>(); hint && unused)
            hint->SetText(LocalizingManager::GetStr("ending2_coupon", kThankYouCoupon));
    }
    sound.PlaySFX("sound_healing");
    NodeTimers::After(handle(), kKeyFlyDelay_sec, [n] {
        SoundManager::GetInstance().PlaySFX("sound_bonus", 3);
        FxFlyKey::Play(n);
        if (FXKey* label = FXKey::Create(0, 0)) {
            label->SetValue(n);
            label->node()->scale = {2, 2};
        }
    });
    // The chick hops for joy every couple of seconds while the keys show.
    NodeTimers::Every(handle(), kHop_sec, [h = handle()] {
        auto* v = Resolve<ViewEnding2>(h);
        // Looked up by path on each hop instead of keeping a pointer, so a missing pet just skips
        // the hop.
        Node* pet = v && v->ending2 ? v->ending2->Find("pet_anchor/pet_state_stay") : nullptr;
        if (auto* clip = pet ? pet->GetComponent<ClipPlayer>() : nullptr) clip->Play("happy");
    });
    // The drops come 0.5, 0.7, 0.9, 1.1 and 1.3 s after the message appears. A play that began
    // with the early drop therefore reaches a count of six.
    for (int i = 0; i < kRainItems; ++i)
        NodeTimers::After(handle(), kRainDelay_sec + i * kRainInterval_sec, [h = handle()] {
            if (auto* v = Resolve<ViewEnding2>(h)) v->DropRain();
        });
}

void ViewEnding2::DropRain() {
    // Counted before the parent is tested, so RainDropped reports the drops asked for even when no
    // item is created.
    ++rain_dropped_;
    if (rainParent) FeverRain::Create(rainParent);
}

void ViewEnding2::Update(float dt_sec) {
    EndingArea::CoverCanvas(*node());
    // clicked is kept, so a done call made during the videos closes the message on the first
    // Update that sees it. Close moves step_ to Closing, and the fade starts in this same Update.
    if (step_ == Step::Message && clicked) Close();
    if (step_ != Step::Closing) return;
    fade_out_ += dt_sec;
    EndingArea::SetAlpha(*node(), 1 - fade_out_ / EndingArea::kFadeOut_sec);
    if (fade_out_ < EndingArea::kFadeOut_sec) return;
    // Idle turns Update off through WantsUpdate, so the fade's end is handled once.
    step_ = Step::Idle;
    node()->Destroy();
    if (auto done = std::move(on_end_)) done();
}

void ViewEnding2::Close() {
    step_ = Step::Closing;
    fade_out_ = 0;
    click_ = {};
    // Stage 4 moves on to 5 and anything higher is set back to 5, while 3 and below stay as they
    // are.
    if (GameData::IsClear() > 3) GameData::SetIsClear(5);
    SoundManager& sound = SoundManager::GetInstance();
    sound.StopBGM();
    sound.Stop("sound_walzer");
}

void ViewEnding2::OnDestroy() {
    click_ = {};
    on_end_ = nullptr;
    // ShowMessage starts both sounds, so there is nothing to stop in the Videos step, and in
    // Closing they have already been stopped by Close.
    if (step_ == Step::Message) {  // gone with its scene before done was tapped
        SoundManager::GetInstance().Stop("sound_killing");
        SoundManager::GetInstance().Stop("sound_walzer");
    }
}

}  // namespace wobble
