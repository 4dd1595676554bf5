/*
 * Runs a keep-the-ball-up game around the pet, with its score panel and door. StartGame puts the
 * ball above the pet and, one second later, accepts presses and makes the first toss. From then on
 * a press scores, pays gold and tosses again, in that order, while BallObject moves the ball and
 * reports bounces. A floor bounce ends the game, except in the first lesson, where the ball waits.
 * The score and best score are static; PopBall redraws them on OnChange and leaves after OnFinish.
 */
#include "scene/BallGame.h"

#include <algorithm>
#include <cmath>

#include "economy/EconomyLinks.h"
#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/StringUtil.h"
#include "economy/UpgradeManager.h"
#include "missions/MissionTracker.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/scene/Input.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scene/Pet.h"
#include "scene/SceneGame.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/HapticManager.h"
#include "services/SoundManager.h"
#include "tutorial/TutoriHand.h"
#include "tutorial/TutorialMarks.h"

namespace wobble {

int BallGame::score = 0;
int BallGame::bestScore = 0;
Event<> BallGame::OnChange;
Event<> BallGame::OnFinish;

namespace {
constexpr const char* kBestKey = "ballBestScore";
constexpr int kMarkBallFirst = 54;
}  // namespace

// ---- ball ----

void BallObject::InitRect(float x_min, float y_min, float width, float height) {
    rect_m_XMin = x_min;
    rect_m_YMin = y_min;
    rect_m_Width = width;
    rect_m_Height = height;
}

void BallObject::Update(float dt_sec) {
    if (!isEnable || pause_) return;
    // A long frame would fling the ball through a wall; it moves at most a tenth of a second a frame.
    const float t = std::clamp(dt_sec, 0.0f, 0.1f);
    Node& n = *node();
    // Speeds count in units per 1/45 second: a dx of 10 covers 450 units a second, or 7.5 in a
    // frame of 1/60 s.
    const float nx = n.position.x + dx * t * 45, ny = n.position.y + dy * t * 45;
    const float speed = std::hypot(dx, dy);
    // Drag takes 2.25 off the length of the speed each second without turning its direction. The
    // threshold avoids dividing by zero when the ball hangs still.
    if (speed > 0.00001f) {
        dx -= dx / speed * 0.05f * t * 45;
        dy -= dy / speed * 0.05f * t * 45;
    }
    // With the game's gravity of -0.5 this takes 30 off dy each second, so a toss at 7 turns
    // downward after a little under a quarter of a second.
    dy += gravity * t * 60;
    n.position = {nx, ny};
    // The wall acts only on a ball heading into it. Without the test of dx, a ball still past the
    // edge would flip back and forth on each frame.
    if (nx + kHalfSize > rect_m_XMin + rect_m_Width && dx > 0) {
        dx *= -0.9f;
        OnBallBound.Invoke("bound_right");
    }
    if (nx - kHalfSize < rect_m_XMin && dx < 0) dx *= -0.9f;
    if (ny + kHalfSize > rect_m_YMin + rect_m_Height && dy > 0) dy = -dy;
    // The floor is the fixed kFloorY, not the bottom of the rectangle given to InitRect.
    if (ny - kHalfSize < kFloorY && dy < 0) {
        dy *= -0.8f;
        // Sent after the position and the bounced speed are stored, because the listener may pause
        // or hide the ball.
        OnBallBound.Invoke("bound_bottom");
    }
}

// ---- game ----

Node* BallGame::Area() const {
    return node()->Find("scrollview/area");
}

BallObject* BallGame::Ball() const {
    Node* a = Area();
    Node* b = a ? a->Find("ball") : nullptr;
    return b ? b->GetComponent<BallObject>() : nullptr;
}

void BallGame::Awake() {
    if (BallObject* ball = Ball()) {
        bound_ = ball->OnBallBound.Add([h = handle()](const std::string& type) {
            if (Node* n = h.Get())
                if (auto* g = n->GetComponent<BallGame>()) g->OnBallBound(type);
        });
        // The ball stays hidden until StartGame shows it.
        ball->node()->SetActive(false);
    }
}

void BallGame::OnDisable() {
    NodeTimers::Cancel(start_timer_);
    // A game cut short by hiding the node is cleaned up without OnFinish, so listeners do not take
    // it for a finished one.
    if (running) RemoveGame();
}

void BallGame::StartGame() {
    // Presses count only once the timer below has run, which gives the player a second to see the
    // ball.
    isClickEnable = false;
    running = true;
    bestScore = Services::Prefs().GetInt(kBestKey, 0);
    ballSpeed = kStartSpeed;
    score = 0;
    BallObject* ball = Ball();
    if (ball) ball->pause_ = false;
    OnChange.Invoke();
    if (GameData::IsClear() > 1 && !TutorialMarks::Get(kMarkBallFirst)) {
        TutorialMarks::Set(kMarkBallFirst);
        FirebaseAnalyticsManager::Log("ExclamBall");
    }
    Node* pet = Area() ? Area()->Find("pet") : nullptr;
    if (ball && pet) {
        ball->node()->SetActive(true);
        ball->node()->position = {pet->position.x + 30, pet->position.y + 150};
        if (Node* img = ball->node()->Find("img"))
            if (auto* i = img->GetComponent<Image>()) i->color = Color{};
        // isEnable may still be true from an earlier game, so zero gravity and speed are what hold
        // the ball above the pet until the first toss.
        ball->gravity = ball->dx = ball->dy = 0;
        if (auto* p = pet->GetComponent<Pet>()) p->SetTarget(pet->position.x + 1);
    }
    start_timer_ = NodeTimers::After(
        handle(), 1.0,
        [h = handle()] {
            Node* n = h.Get();
            auto* g = n ? n->GetComponent<BallGame>() : nullptr;
            // The game may have been removed during the second of waiting, and then nothing must
            // start.
            if (!g || !g->running) return;
            g->isClickEnable = true;
            if (BallObject* b = g->Ball()) {
                b->gravity = -0.5f;
                if (Node* rect = g->Area()->Find("rect")) {
                    // RectMin is relative to the node, so adding its position gives the corner in
                    // the area's coordinates, the same ones the ball moves in.
                    const Vec2 min = rect->position + rect->RectMin();
                    b->InitRect(min.x, min.y, rect->size.x, rect->size.y);
                }
            }
            // The opening toss is free: it gives no point and no gold, since it does not pass
            // through OnClickBall.
            g->BallTose();
        },
        TimeKind::Unscaled);
}

void BallGame::Update(float) {
    if (!isClickEnable) return;
    // Any press on the screen keeps the ball up.
    if (Input::Get().PressCountThisFrame() > 0) {
        // Stored before the click is handled, because BallBonus shows the reward at this point.
        // Several presses in one frame count as one hit.
        last_pointer_ = Input::Get().PointerPosition();
        OnClickBall();
    }
}

void BallGame::OnClickBall() {
    HapticManager::Play(HapticManager::Level::Small);
    // Comes before BallBonus and BallTose, as both compare the new score with kDoubleFrom.
    ScoreUp();
    TutoriHand::GetInstance().RemoveTutoriBall();
    // Frees a ball that OnBallBound left waiting on the floor in the first lesson.
    if (BallObject* ball = Ball()) ball->pause_ = false;
    BallBonus();
    BallTose();
}

void BallGame::ScoreUp() {
    ++score;
    // The best score is raised before OnChange goes out, so the panel never draws a score above
    // its best.
    if (score > bestScore) {
        bestScore = score;
        Services::Prefs().SetInt(kBestKey, bestScore);  // the next flush of any key stores it
    }
    MissionTracker::Best(DailyQuestType::BallScore, score);
    MissionTracker::WeeklyBest(WeeklyQuestType::Score, score);
    OnChange.Invoke();
}

void BallGame::BallBonus() {
    double amount = UpgradeManager::GetTotalValue(UpgradeManager::kFamilyBall);
    const bool doubled = score >= kDoubleFrom;
    if (doubled) {
        const double s = UpgradeManager::GetSuperValue(UpgradeManager::kSuperBall,
                                                       UpgradeManager::GetLevel(UpgradeManager::kSuperBall));
        // The super upgrade's percentage is added first, then the sum is doubled. An amount of 100
        // with s at 50 pays (100 + 50) * 2 = 300.
        amount = (amount + amount * s / 100) * 2;
    }
    // From the doubling on the label is drawn twice as big and two cans fly.
    if (SceneGame::show_gold_effect)
        SceneGame::show_gold_effect(
            SceneGame::RewardAt(last_pointer_, amount, doubled ? 2.0f : 1.0f, doubled ? 2 : 1));
    GoldManager& wallet = GoldManager::GetInstance();
    wallet.SetGold(wallet.Gold() + amount);
    links::AchievementAdd(AchievementMetric::GoldEarned, amount);
}

void BallGame::BallTose() {
    BallObject* ball = Ball();
    Node* pet = Area() ? Area()->Find("pet") : nullptr;
    if (!ball || !pet) return;
    // Every toss starts from the same spot above the pet, wherever the ball was when the press
    // came.
    ball->node()->position = {pet->position.x + 30, pet->position.y + 150};
    // The sideways speed is ballSpeed plus a random 3 to 6, so tosses differ while dy stays fixed
    // at 7.
    ball->dx = ballSpeed + 3 + 3 * Random::Range(0.0f, 1.0f);
    ball->dy = 7;
    ball->isEnable = true;
    // Raised after use, so the first toss flies at kStartSpeed and later ones gain kSpeedStep each
    // up to kMaxSpeed.
    ballSpeed = std::min(ballSpeed + kSpeedStep, kMaxSpeed);
    if (score >= kDoubleFrom)
        if (Node* img = ball->node()->Find("img"))
            if (auto* i = img->GetComponent<Image>()) i->color = Color{1, 0.5f, 0.5f, 1};
    if (SceneGame* game = SceneGame::GetInstance()) game->GameUp();
    if (auto* p = pet->GetComponent<Pet>()) {
        // Going through STAY makes JUMP a change of state even when the pet is still jumping from
        // the last toss.
        p->SetState(PetState::STAY);
        p->SetState(PetState::JUMP);
    }
    TutoriHand::GetInstance().TutoriBall();
}

void BallGame::OnBallBound(const std::string& type) {
    HapticManager::Play(HapticManager::Level::Small);
    if (type == "bound_right") {
        if (Node* door = Area() ? Area()->Find("door") : nullptr)
            if (auto* d = door->GetComponent<DoorObject>()) d->Shake();
        return;
    }
    if (type != "bound_bottom") return;
    // During the first lesson the ball waits on the floor for the next tap.
    if (UpgradeManager::GetLevel(UpgradeManager::kBall1) > 0 &&
        UpgradeManager::GetLevel(UpgradeManager::kSec1) == 0 && !UpgradeManager::UpgradeAble()) {
        // Presses stay enabled here and the game keeps running, so the next one scores and tosses
        // as usual through OnClickBall.
        if (BallObject* ball = Ball()) ball->pause_ = true;
        return;
    }
    // The game is already cleared when OnFinish goes out, so its listeners read a score of 0 and
    // running as false.
    RemoveGame();
    OnFinish.Invoke();
}

void BallGame::RemoveGame() {
    TutoriHand::GetInstance().RemoveTutoriBall();  // the last toss's "tap" hint goes with the game
    isClickEnable = false;
    running = false;
    // No OnChange follows, which is why the panel keeps showing the final score until it leaves.
    score = 0;
    if (BallObject* ball = Ball()) {
        ball->pause_ = false;
        ball->node()->SetActive(false);
    }
}

// ---- score panel ----

void PopBall::Open() {
    Node* n = node();
    const bool was_shown = n->ActiveSelf();
    n->SetActive(true);
    // A panel waiting to leave after the previous game must not vanish in the middle of the new
    // one.
    NodeTimers::Cancel(hide_);
    hide_ = 0;
    // The value -1 tells Display that no score has been shown yet, so opening the panel does not
    // play the punch.
    shown_score_ = -1;
    Display();
    Tweens::KillAll(n->Handle());  // a leave still running ends here
    // A panel that was still visible returns to full size at once instead of popping in again.
    if (was_shown) {
        n->scale = {1, 1};
        return;
    }
    n->scale = {kPopScale, kPopScale};
    Tweens::ScaleTo(n, Vec2{1, 1}, kPopSeconds, Ease::OutBack);
}

void PopBall::OnEnable() {
    on_change_ = BallGame::OnChange.Add([h = handle()] {
        if (Node* n = h.Get())
            if (auto* p = n->GetComponent<PopBall>()) p->Display();
    });
    on_finish_ = BallGame::OnFinish.Add([h = handle()] {
        Node* n = h.Get();
        auto* p = n ? n->GetComponent<PopBall>() : nullptr;
        if (!p) return;
        NodeTimers::Cancel(p->hide_);
        // The final score stays for a second before the panel shrinks. Each stage resolves the
        // handle again, as the node may be gone by then.
        p->hide_ = NodeTimers::After(h, 1.0, [h] {
            Node* m = h.Get();
            if (!m) return;
            Tweens::ScaleTo(m, Vec2{kPopScale, kPopScale}, kLeaveSeconds, Ease::InQuad).OnComplete([h] {
                if (Node* gone = h.Get()) {
                    gone->SetActive(false);
                    // The size is restored while hidden, so the panel is not left small if
                    // something other than Open shows it.
                    gone->scale = {1, 1};
                }
            });
        });
    });
    Display();
}

void PopBall::OnDisable() {
    on_change_.Disconnect();
    on_finish_.Disconnect();
}

void PopBall::Display() {
    auto set = [&](const char* path, int value) {
        Node* n = node()->Find(path);
        if (auto* t = n ? n->GetComponent<Text>() : nullptr) t->text = StringUtil::GetComma(value);
    };
    set("group/tf_score", BallGame::score);
    set("group/tf_best", BallGame::bestScore);
    // Each new point gives the score a small punch.
    if (Node* score = node()->Find("group/tf_score");
        score && shown_score_ >= 0 && BallGame::score > shown_score_) {
        // Fast points overlap, so the running punch is ended before the next one sets the scale.
        Tweens::KillAll(score->Handle());
        score->scale = {kPunchScale, kPunchScale};
        Tweens::ScaleTo(score, Vec2{1, 1}, kPunchSeconds, Ease::OutQuad);
    }
    shown_score_ = BallGame::score;
    // The mark shows while the score equals the best. With a best of 12 it goes on at the 12th
    // point and stays on, because ScoreUp then raises both together.
    if (Node* mark = node()->Find("go_new")) mark->SetActive(BallGame::score >= BallGame::bestScore);
}

// ---- door ----

void DoorObject::OnEnable() {
    if (Node* b = node()->Find("btn"))
        if (auto* button = b->GetComponent<Button>())
            click_ = button->onClick.Add([h = handle()] {
                if (Node* n = h.Get())
                    if (auto* d = n->GetComponent<DoorObject>()) d->Shake();
            });
    // The door appears closed each time it is enabled, even if it was left open when hidden.
    ResetDoorVisual();
}

void DoorObject::ResetDoorVisual() {
    if (Node* open = node()->Find("door_state_open")) open->SetActive(false);
    if (Node* shake = node()->Find("door_state_shake")) shake->SetActive(true);
}

void DoorObject::Shake() {
    // Puts the closed picture back first, so shaking a door that Open has opened closes it again.
    ResetDoorVisual();
    if (auto* clip = node()->GetComponent<ClipPlayer>()) clip->Play("shake");
    SoundManager::GetInstance().PlaySFX("door", 1.5f);
}

// Swaps the shaking picture for the open one. The door stays open until Shake or the next enable
// resets it.
void DoorObject::Open() {
    if (Node* shake = node()->Find("door_state_shake")) shake->SetActive(false);
    if (Node* open = node()->Find("door_state_open")) open->SetActive(true);
}

void DoorObject::SetClickEnabled(bool on) {
    if (Node* b = node()->Find("btn"))
        if (auto* button = b->GetComponent<Button>()) button->interactable = on;
}

// Ties the component names used in templates to these classes. It has to run before a template
// naming one of them is built.
void RegisterBallGame() {
    Templates::RegisterComponent("BallGame", [](Node& n, TemplateFields&) { n.AddComponent<BallGame>(); });
    Templates::RegisterComponent("BallObject",
                                 [](Node& n, TemplateFields&) { n.AddComponent<BallObject>(); });
    Templates::RegisterComponent("PopBall", [](Node& n, TemplateFields&) { n.AddComponent<PopBall>(); });
    Templates::RegisterComponent("DoorObject",
                                 [](Node& n, TemplateFields&) { n.AddComponent<DoorObject>(); });
}

}  // namespace wobble
