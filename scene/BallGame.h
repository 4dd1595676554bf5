#pragma once
// The ball activity: the ball flies from the pet, bounces off walls and ceiling, and every tap keeps it
// up, scores and pays; it ends on the floor.
#include <string>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/scene/Node.h"

namespace wobble {

class BallObject : public Component {
public:
    static constexpr float kHalfSize = 104, kFloorY = -100;
    float gravity = 0;
    float dx = 0, dy = 0;
    bool isEnable = false;
    bool pause_ = false;
    float rect_m_XMin = -600, rect_m_YMin = -100, rect_m_Width = 1240, rect_m_Height = 660;

    void InitRect(float x_min, float y_min, float width, float height);
    void OnEnable() override { isEnable = true; }
    bool WantsUpdate() const override { return true; }
    // Moves by the velocity of the frame before, then drag, then gravity, then the bounces.
    void Update(float dt_sec) override;
    Event<const std::string&> OnBallBound;
};

class BallGame : public Component {
public:
    static constexpr float kStartSpeed = 5, kSpeedStep = 0.3f, kMaxSpeed = 9.5f;
    static constexpr int kDoubleFrom = 30;

    void StartGame();
    void OnClickBall();
    void OnBallBound(const std::string& type);
    void ScoreUp();
    void BallBonus();
    void BallTose();
    void RemoveGame();

    static int score;
    static int bestScore;
    static Event<> OnChange;
    static Event<> OnFinish;

    float ballSpeed = kStartSpeed;
    bool isClickEnable = false;
    bool running = false;

    void Awake() override;
    void OnDisable() override;
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;

private:
    Node* Area() const;
    BallObject* Ball() const;
    TimerId start_timer_ = 0;
    ScopedConnection bound_;
    Vec2 last_pointer_;
};

class PopBall : public Component {
public:
    // The panel pops in from this scale and leaves shrinking towards it; a new point punches the score.
    static constexpr float kPopScale = 0.8f, kPopSeconds = 0.25f, kLeaveSeconds = 0.15f;
    static constexpr float kPunchScale = 1.25f, kPunchSeconds = 0.2f;

    void Open();
    void Display();
    void OnEnable() override;
    void OnDisable() override;

private:
    ScopedConnection on_change_, on_finish_;
    TimerId hide_ = 0;
    int shown_score_ = -1;
};

class DoorObject : public Component {
public:
    void OnEnable() override;
    void OnDisable() override { click_.Disconnect(); }
    void Shake();
    void Open();
    void ResetDoorVisual();
    void SetClickEnabled(bool on);

private:
    ScopedConnection click_;
};

void RegisterBallGame();

}  // namespace wobble
