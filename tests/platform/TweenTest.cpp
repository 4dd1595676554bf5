/*
 * Checks the easing curves as plain functions, then runs tweens and sequences on a FrameLoop
 * stepped by hand. The fixture installs its own loop through Services, so time moves only when a
 * test calls Step, and positions can be worked out from the seconds passed. Callbacks made by Note
 * append to a shared log, which shows their order. Tweens, World and Services hold global state,
 * so the fixture resets them around each test. Later tests cover the hard moments: kills from
 * inside a callback, owners destroyed in mid-flight, and a change of loop.
 */
#include "platform/tween/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/scene/World.h"
#include "platform/tween/Ease.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

namespace wobble {
namespace {

// ---- easing

TEST(EaseTest, EveryCurveRunsFromZeroToOneAndOnlyBackAndElasticLeaveTheRange) {
    const std::set<Ease> overshooting = {Ease::InBack,    Ease::OutBack,    Ease::InOutBack,
                                         Ease::InElastic, Ease::OutElastic, Ease::InOutElastic};
    // Walks the enum by number, which needs its values to run from 0 to kEaseCount - 1 without
    // gaps.
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease e = static_cast<Ease>(i);
        const std::string name(EaseName(e));
        SCOPED_TRACE(name);
        // The ends are compared exactly, since a tween must land on its target without a rounding
        // error. Times outside 0..1 give the value of the nearer end.
        EXPECT_EQ(Evaluate(e, 0), 0.0f);
        EXPECT_EQ(Evaluate(e, 1), 1.0f);
        EXPECT_EQ(Evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(e, 1.5f), 1.0f);
        // The formulas themselves meet the exact ends (no jump on the first or last frame).
        EXPECT_NEAR(Evaluate(e, 1e-6f), 0.0f, 0.01f);
        EXPECT_NEAR(Evaluate(e, 1 - 1e-6f), 1.0f, 0.01f);
        if (name.rfind("InOut", 0) == 0) {
            EXPECT_NEAR(Evaluate(e, 0.5f), 0.5f, 1e-5f);
            EXPECT_NEAR(Evaluate(e, 0.499999f), Evaluate(e, 0.500001f), 0.01f);  // the halves join
        }
        // Starting from 0 and 1 means a curve that stays in range leaves both as they are. The
        // 1e-4 margin below absorbs float rounding.
        float lo = 0, hi = 1;
        for (int k = 1; k < 1000; ++k) {
            const float v = Evaluate(e, k / 1000.0f);
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
        // Compares two booleans, so it fails both when an unlisted curve leaves the range and when
        // a listed one stays inside it.
        EXPECT_EQ(lo < -1e-4f || hi > 1 + 1e-4f, overshooting.count(e) > 0) << "range " << lo << ".." << hi;
    }
    float peak = 0;
    for (int k = 0; k <= 100; ++k) peak = std::max(peak, Evaluate(Ease::OutBack, k / 100.0f));
    EXPECT_NEAR(peak, 1.1f, 0.01f);  // the classic 10% overshoot
}

TEST(EaseTest, KnownValues) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // The values can be worked out by hand: InOutCubic at 0.25 is 4 * 0.25^3 = 0.0625, OutQuint at
    // 0.5 is 1 - 0.5^5 = 0.96875, and InCirc at 0.6 is 1 - sqrt(1 - 0.36) = 0.2. OutElastic is
    // taken where its sine is 1, leaving 1 + 2^-1.5.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InSine, 0.5f, 0.2928932f},
        {Ease::OutSine, 1 / 3.0f, 0.5f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InCirc, 0.6f, 0.2f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBounce, 1 / 2.75f, 1.0f},
        {Ease::InBounce, 1 - 1 / 2.75f, 0.0f},
        {Ease::OutElastic, 0.15f, 1.0f + std::exp2(-1.5f)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << EaseName(c.ease) << " at " << c.t;
}

TEST(EaseTest, NamesParseInAnyCase) {
    struct Case {
        const char* name;
        Ease ease;
    };
    const Case cases[] = {{"outBack", Ease::OutBack},       {"OutBack", Ease::OutBack},
                          {"OUTBACK", Ease::OutBack},       {"linear", Ease::Linear},
                          {"in_out_quad", Ease::InOutQuad}, {"in-out-bounce", Ease::InOutBounce},
                          {"OutElastic", Ease::OutElastic}};
    for (const auto& c : cases) EXPECT_EQ(ParseEase(c.name), c.ease) << c.name;
    // Each name must parse back to its own curve, so a curve whose name is missing or shared by
    // another fails here.
    for (int i = 0; i < kEaseCount; ++i)
        EXPECT_EQ(ParseEase(EaseName(static_cast<Ease>(i))), static_cast<Ease>(i));

    // The whole name has to match: "outbackk" is refused although it begins with a valid one. With
    // a second argument, an unknown name gives that fallback instead of nullopt.
    EXPECT_EQ(ParseEase("wobbly"), std::nullopt);
    EXPECT_EQ(ParseEase(""), std::nullopt);
    EXPECT_EQ(ParseEase("outbackk"), std::nullopt);
    Log::SetQuiet(true);
    EXPECT_EQ(ParseEase("wobbly", Ease::OutQuad), Ease::OutQuad);
    Log::SetQuiet(false);
}

// ---- tweens

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        World::Get().Reset();
        Tweens::Reset();
        ServiceSet set;
        set.loop = &loop;
        Services::Install(set);
    }
    void TearDown() override {
        // Some tests leave tweens running, such as an endless yoyo. They are dropped while loop
        // still exists, and the empty ServiceSet then removes the pointer to it before the fixture
        // is destroyed.
        Tweens::Reset();
        Services::Install(ServiceSet{});
        World::Get().Reset();
        Log::SetQuiet(false);
    }
    Node* AddNode(const std::string& name) { return World::Get().SceneRoot().CreateChild(name); }
    // dt_sec is the length of one frame, not the total: Step(0.25, 5) advances 1.25 s.
    void Step(double dt_sec, int frames = 1) {
        for (int i = 0; i < frames; ++i) loop.Step(dt_sec);
    }
    // Returns a callback that logs when it runs, not when it is made. It keeps its own copy of the
    // text but refers to the fixture, so it must not outlive the test.
    std::function<void()> Note(std::string what) {
        return [this, what] { log.push_back(what); };
    }

    FrameLoop loop;
    std::vector<std::string> log;
};

// Four 0.1 s moves to x = 1, 2, 3, 4, each followed by a callback.
TweenHandle FourSteps(Node* node, const std::function<std::function<void()>(std::string)>& note) {
    // The caller passes in the maker of callbacks because this free function cannot reach the
    // fixture's log. Callbacks take no time, so the sequence lasts 4 * 0.1 = 0.4 s.
    TweenHandle seq = Tweens::Sequence();
    for (int i = 1; i <= 4; ++i)
        seq.Append(Tweens::MoveTo(node, {static_cast<float>(i), 0}, 0.1f))
            .AppendCallback(note(std::to_string(i)));
    return seq.OnComplete(note("done"));
}

TEST_F(TweenTest, SequenceHandsLeftoverTimeToTheNextStepWhateverTheFrameSize) {
    struct Case {
        double dt_sec;
        int frames;  // together 0.35 s
    };
    // With 0.0875 s frames the second one ends at 0.175 s, so step 1 finishes inside it and the
    // remaining 0.075 s must go to step 2. Losing that time would leave x short of 3.5.
    for (const Case c : {Case{0.35, 1}, Case{0.05, 7}, Case{0.01, 35}, Case{0.0875, 4}}) {
        SCOPED_TRACE(c.dt_sec);
        Tweens::Reset();
        log.clear();
        Node* node = AddNode("n");
        FourSteps(node, [this](std::string s) { return Note(s); });
        Step(c.dt_sec, c.frames);
        EXPECT_NEAR(node->position.x, 3.5f, 1e-4f);  // half-way through the 4th step
        EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "3"}));
        node->Destroy();
    }
}

TEST_F(TweenTest, OneHugeFrameFinishesEverythingInOrder) {
    Node* node = AddNode("n");
    TweenHandle seq = FourSteps(node, [this](std::string s) { return Note(s); });
    EXPECT_NEAR(seq.Duration(), 0.4f, 1e-6f);
    Step(10.0);
    EXPECT_EQ(node->position.x, 4.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "3", "4", "done"}));
    EXPECT_FALSE(seq.IsActive());
    Step(1.0);
    // A finished sequence stays finished: the extra second adds no second "done".
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(TweenTest, YoyoPlaysTheCurveBackwardsAndLandsExactlyOnTheStart) {
    Node* node = AddNode("n");
    node->position = {3, 0};
    TweenHandle t = Tweens::MoveTo(node, {10, 0}, 1.0f, Ease::OutQuad).SetLoops(4, LoopType::Yoyo);
    Step(0.25);
    EXPECT_NEAR(node->position.x, 3 + 7 * Evaluate(Ease::OutQuad, 0.25f), 1e-5f);
    Step(1.0);  // 0.25 s into the way back
    // The way back reads the same curve in reverse, at 1 - 0.25 = 0.75, rather than easing afresh
    // from 10. OutQuad gives 0.9375 there, so x is 3 + 7 * 0.9375 = 9.5625.
    EXPECT_NEAR(node->position.x, 3 + 7 * Evaluate(Ease::OutQuad, 0.75f), 1e-5f);
    // Brings the total to 4 s, the end of the fourth pass. An even number of yoyo passes finishes
    // on the start value.
    Step(2.75);
    EXPECT_EQ(node->position.x, 3.0f);
    EXPECT_FALSE(t.IsActive());

    // An endless yoyo after many round trips of small frames is still exact at each end.
    node->position = {3, 0};
    Tweens::MoveTo(node, {10, 0}, 1.0f, Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
    // 1/64 is exact in binary, so 640 frames add up to exactly 10 s. Ten passes end at the start,
    // and 64 frames more end the eleventh pass at the target.
    Step(1.0 / 64, 640);
    EXPECT_EQ(node->position.x, 3.0f);
    Step(1.0 / 64, 64);
    EXPECT_EQ(node->position.x, 10.0f);
}

TEST_F(TweenTest, LoopedCallbacksFireOncePerCrossingAndNotTwiceAtTheTurns) {
    struct Case {
        LoopType type;
        int loops;
        std::vector<std::string> expected;
    };
    // Three yoyo passes: the first logs "start" and "end", the second runs back and logs only
    // "start", the third runs forward and logs only "end". A callback sitting on a turn belongs to
    // both passes but fires once. Restart plays each pass forward, so it logs both every time.
    const Case cases[] = {
        {LoopType::Yoyo, 3, {"start", "end", "start", "end", "done"}},
        {LoopType::Yoyo, 2, {"start", "end", "start", "done"}},
        {LoopType::Restart, 2, {"start", "end", "start", "end", "done"}},
    };
    for (const auto& c : cases) {
        for (int frames : {1, 12}) {  // one long frame, or small ones: the same story
            SCOPED_TRACE(std::to_string(c.loops) + " loops, frames " + std::to_string(frames));
            log.clear();
            Node* node = AddNode("n");
            Tweens::Sequence()
                .AppendCallback(Note("start"))
                .Append(Tweens::MoveTo(node, {10, 0}, 1.0f))
                .AppendCallback(Note("end"))
                .SetLoops(c.loops, c.type)
                .OnComplete(Note("done"));
            // Both runs cover as many seconds as there are loops: three loops take one 3 s frame
            // or twelve of 0.25 s.
            Step(c.loops / static_cast<double>(frames), frames);
            EXPECT_EQ(log, c.expected);
            node->Destroy();
        }
    }
}

TEST_F(TweenTest, RestartRewindsEveryStepOfASequence) {
    Node* node = AddNode("n");
    auto* group = node->AddComponent<CanvasGroup>();
    Tweens::Sequence()
        .Append(Tweens::MoveTo(node, {10, 0}, 1.0f))
        .Append(Tweens::FadeTo(group, 0, 1.0f))
        .SetLoops(2, LoopType::Restart);
    Step(1.5);
    EXPECT_EQ(node->position.x, 10.0f);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    Step(1.0);  // half-way through the move of the second pass: the fade starts over too
    EXPECT_FLOAT_EQ(node->position.x, 5.0f);
    // The second pass has not reached the fade yet, but rewinding has already put alpha back to
    // the value it had before the fade.
    EXPECT_EQ(group->alpha, 1.0f);
}

TEST_F(TweenTest, JoinAndInsertRunStepsTogether) {
    Node* node = AddNode("n");
    Tweens::Sequence()
        .Append(Tweens::MoveTo(node, {10, 0}, 1.0f))
        .Join(Tweens::ScaleTo(node, 3.0f, 1.0f))
        .Insert(0.5f, Tweens::RotateTo(node, 90, 0.5f))
        .Append(Tweens::MoveTo(node, {10, 20}, 1.0f));
    // Join starts with the move at 0 and Insert at 0.5 s. At 0.75 s the scale is 1 + 2 * 0.75 =
    // 2.5, and the rotation is half-way through its own 0.5 s, at 45.
    Step(0.75);
    EXPECT_FLOAT_EQ(node->position.x, 7.5f);
    EXPECT_FLOAT_EQ(node->scale.x, 2.5f);
    EXPECT_FLOAT_EQ(node->rotation, 45.0f);
    Step(0.75);
    EXPECT_EQ(node->rotation, 90.0f);
    EXPECT_FLOAT_EQ(node->position.y, 10.0f);  // the last move started from where the first ended
    EXPECT_EQ(node->position.x, 10.0f);
}

TEST_F(TweenTest, StartValuesAreReadWhenAStepStarts) {
    Node* node = AddNode("n");
    Tweens::MoveTo(node, {10, 0}, 1.0f).SetDelay(1.0f);
    Step(0.5);
    EXPECT_EQ(node->position.x, 0.0f);
    node->position.x = 6;  // moved by someone else during the delay
    Step(1.0);
    // The move has run for 0.5 s of its 1 s, from 6 towards 10, which gives 8. A start value read
    // when the tween was created would give 5.
    EXPECT_FLOAT_EQ(node->position.x, 8.0f);
}

TEST_F(TweenTest, DelayOnUpdateAndOnCompleteComeInOrder) {
    Node* node = AddNode("n");
    float value = -1;
    Tweens::Value(
        0, 1, 1.0f, [&](float v) { value = v; }, node->Handle())
        .SetDelay(0.5f)
        .OnUpdate([&] { log.push_back("update " + std::to_string(value).substr(0, 4)); })
        .OnComplete(Note("done"));
    Step(0.25);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(value, -1.0f);
    // The first of these frames ends exactly with the 0.5 s delay, so it reports an update at
    // 0.00; four more reach 1.00. Each update sees the value already set for its frame, and "done"
    // follows the last one.
    Step(0.25, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"update 0.00", "update 0.25", "update 0.50", "update 0.75",
                                             "update 1.00", "done"}));
}

TEST_F(TweenTest, KillStopsWhereItIsOrRunsToTheEnd) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        log.clear();
        Node* node = AddNode("n");
        TweenHandle t = Tweens::Sequence()
                            .Append(Tweens::MoveTo(node, {10, 0}, 1.0f))
                            .AppendCallback(Note("end"))
                            .SetLoops(2, LoopType::Yoyo)
                            .OnComplete(Note("done"));
        Step(0.5);
        EXPECT_TRUE(t.IsPlaying());
        // Without completion the node stays at 5. With it, the rest plays at once: out to 10,
        // where "end" fires a single time at the turn, back to 0, then "done".
        t.Kill(complete);
        EXPECT_FALSE(t.IsActive());
        Step(1.0);
        if (complete) {
            EXPECT_EQ(node->position.x, 0.0f);  // there and back
            EXPECT_EQ(log, (std::vector<std::string>{"end", "done"}));
        } else {
            EXPECT_FLOAT_EQ(node->position.x, 5.0f);
            EXPECT_TRUE(log.empty());
        }
        t.Kill(true);  // a second kill changes nothing
        EXPECT_EQ(log.size(), complete ? 2u : 0u);
        node->Destroy();
    }
}

TEST_F(TweenTest, KillWithCompleteFromItsOwnCallbackAndOnEndlessLoops) {
    float value = 0;
    int completes = 0;
    TweenHandle self;
    // The callback refers to self, which is assigned only after the whole chain is built. That
    // works because updates run from Step, not while the chain is being made.
    self = Tweens::Value(0, 1, 1.0f, [&](float v) { value = v; })
               .OnUpdate([&] {
                   if (value > 0.2f) self.Kill(true);
               })
               .OnComplete([&] { ++completes; });
    Step(0.25);
    // The update at 0.25 passes the 0.2 limit, so the tween finishes itself from its own callback:
    // the value jumps to the end and completion is counted once.
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(completes, 1);
    Step(1.0);
    EXPECT_EQ(completes, 1);

    // A sequence's own callback finishing it still lands every later step.
    Node* node = AddNode("n");
    TweenHandle seq;
    seq = Tweens::Sequence()
              .AppendCallback([&] { seq.Kill(true); })
              .Append(Tweens::MoveTo(node, {5, 0}, 1.0f))
              .Append(Tweens::ScaleTo(node, 2.0f, 1.0f));
    Step(0.1);
    // The kill comes at time 0, before either later step has begun, yet both must still reach
    // their targets.
    EXPECT_EQ(node->position.x, 5.0f);
    EXPECT_EQ(node->scale.x, 2.0f);

    // An endless loop finishes the pass it is in.
    TweenHandle endless = Tweens::RotateTo(node, 90, 1.0f).SetLoops(-1, LoopType::Restart);
    // 2.5 s is half-way through the third pass. Completing an endless tween cannot play all its
    // loops, so it ends this pass at 90.
    Step(2.5);
    endless.Kill(true);
    EXPECT_EQ(node->rotation, 90.0f);
}

TEST_F(TweenTest, KillAllTakesOnlyThatOwnersTweens) {
    Node* a = AddNode("a");
    Node* b = AddNode("b");
    int completes = 0;
    Tweens::MoveTo(a, {10, 0}, 1.0f).OnComplete([&] { ++completes; });
    // Owned by a although it scales b, so killing a's tweens stops b's scaling at 1.5, half-way.
    // It counts as one tween; the step inside it is not counted separately.
    Tweens::Sequence(a->Handle()).Append(Tweens::ScaleTo(b, 2.0f, 1.0f));
    Tweens::MoveTo(b, {10, 0}, 1.0f);
    EXPECT_EQ(Tweens::Count(), 3);
    Step(0.5);
    Tweens::KillAll(a->Handle());
    EXPECT_EQ(Tweens::Count(), 1);
    Step(1.0);
    EXPECT_FLOAT_EQ(a->position.x, 5.0f);
    EXPECT_FLOAT_EQ(b->scale.x, 1.5f);
    EXPECT_EQ(b->position.x, 10.0f);
    // A plain kill does not run completion callbacks. Passing true, as below, moves the node to
    // its target and runs them.
    EXPECT_EQ(completes, 0);

    Tweens::MoveTo(a, {20, 0}, 1.0f).OnComplete([&] { ++completes; });
    Tweens::KillAll(a->Handle(), true);
    EXPECT_EQ(a->position.x, 20.0f);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, DestroyedOwnersEndTheirTweensSilently) {
    Node* a = AddNode("a");
    auto* image = a->AddComponent<Image>();
    float number = 0;  // stands for a field of a's components
    int runs = 0;
    // The first two are tied to a through their target. The others receive its handle, since a
    // callback, a bare float pointer or a sequence says nothing about whose lifetime it depends
    // on.
    const TweenHandle tweens[] = {
        Tweens::MoveTo(a, {10, 0}, 1.0f).OnComplete([&] { ++runs; }),
        Tweens::ColorTo(image, Color{0, 0, 0, 0}, 1.0f).OnUpdate([&] { ++runs; }),
        Tweens::Value(
            0, 1, 1.0f, [&](float) { ++runs; }, a->Handle()),
        Tweens::To(&number, 1, 1.0f, a->Handle()),
        Tweens::Sequence(a->Handle()).AppendInterval(0.5f).AppendCallback([&] { ++runs; }),
    };
    Step(0.25);
    a->Destroy();
    World::Get().EndFrame();  // freed: touching it now would be a use after free
    // The frame before the destruction ran some callbacks legitimately, so counting starts over.
    // The two steps that follow go past the end of all five tweens.
    runs = 0;
    Step(1.0);
    Step(1.0);
    EXPECT_EQ(runs, 0);
    for (const auto& t : tweens) EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(Tweens::Count(), 0);
}

TEST_F(TweenTest, AStepWhoseTargetDiesIsSkippedAndTheSequencePlaysOn) {
    Node* a = AddNode("a");
    Node* b = AddNode("b");
    int done = 0;
    // This sequence has no owner of its own, so losing a removes only the steps that target a. The
    // move of b and the completion still happen, unlike below, where the owner of the whole
    // sequence dies.
    Tweens::Sequence()
        .Append(Tweens::MoveTo(a, {10, 0}, 1.0f))
        .Join(Tweens::MoveTo(b, {10, 0}, 1.0f))
        .Append(Tweens::ScaleTo(a, 2.0f, 1.0f))
        .OnComplete([&] { ++done; });
    Step(0.5);
    a->Destroy();
    World::Get().EndFrame();
    Step(2.0);
    EXPECT_EQ(b->position.x, 10.0f);
    EXPECT_EQ(done, 1);

    // An owner destroyed by the sequence's own callback stops the rest of that very frame.
    Node* owner = AddNode("owner");
    Tweens::Sequence(owner->Handle())
        .Append(Tweens::MoveTo(b, {20, 0}, 0.1f))
        .AppendCallback([&] { owner->Destroy(); })
        .Append(Tweens::MoveTo(b, {30, 0}, 0.1f))
        .OnComplete([&] { ++done; });
    // One frame long enough for both moves: the first lands at 20, the callback destroys the
    // owner, and neither the move to 30 nor the completion may follow.
    Step(1.0);
    EXPECT_EQ(b->position.x, 20.0f);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, UnscaledAndFasterTweensUnderATimeScaleOfZero) {
    struct Case {
        bool unscaled;
        float speed;
        float expected_x;  // after 0.5 s of real time on a 1 s move to 10
    };
    // With the time scale at 0 a normal tween stands still, while an unscaled one gets the real
    // 0.5 s and reaches 5. Speed 2 doubles that to a full second, and speed 0 holds even an
    // unscaled tween.
    const Case cases[] = {{false, 1, 0}, {true, 1, 5}, {true, 2, 10}, {true, 0, 0}};
    loop.SetTimeScale(0);
    std::vector<Node*> nodes;
    for (const auto& c : cases) {
        nodes.push_back(AddNode("n"));
        Tweens::MoveTo(nodes.back(), {10, 0}, 1.0f).SetUnscaled(c.unscaled).SetSpeed(c.speed);
    }
    Step(0.5);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_FLOAT_EQ(nodes[i]->position.x, cases[i].expected_x) << "case " << i;
}

TEST_F(TweenTest, ColoursStayInRangeUnderOvershoot) {
    Node* node = AddNode("n");
    auto* image = node->AddComponent<Image>();
    image->color = {0, 0, 0, 1};
    Tweens::ColorTo(image, Color{1, 1, 1, 0}, 1.0f, Ease::OutBack);
    // The curve gives about 1.099 at 0.6, so unclamped values would be red 1.099 and alpha -0.099.
    // They are held at exactly 1 and 0.
    Step(0.6);  // OutBack is past 1 here
    EXPECT_EQ(image->color.r, 1.0f);
    EXPECT_EQ(image->color.a, 0.0f);
}

TEST_F(TweenTest, PauseHoldsAndFollowsTheInstalledLoop) {
    Node* node = AddNode("n");
    TweenHandle t = Tweens::MoveTo(node, {10, 0}, 1.0f);
    Step(0.25);
    t.Pause();
    EXPECT_FALSE(t.IsPlaying());
    Step(0.5);
    EXPECT_FLOAT_EQ(node->position.x, 2.5f);

    // A new loop installed (as each test fixture does) takes the runner along with the next tween.
    FrameLoop other;
    ServiceSet set;
    set.loop = &other;
    Services::Install(set);
    // Creating this tween moves the runner to the new loop. The older tween t moves with it and
    // only then is resumed.
    Tweens::ScaleTo(node, 2.0f, 1.0f);
    t.Play();
    other.Step(0.25);
    // 0.25 s before the pause and 0.25 s on the new loop make 5; the 0.5 s stepped while paused
    // does not count.
    EXPECT_FLOAT_EQ(node->position.x, 5.0f);
    EXPECT_FLOAT_EQ(node->scale.x, 1.25f);
    Step(0.25);  // the old loop no longer drives them
    EXPECT_FLOAT_EQ(node->position.x, 5.0f);
    // The other loop is a local that is gone before TearDown runs, so the tweens are dropped while
    // it still exists.
    Tweens::Reset();
    EXPECT_FALSE(t.IsActive());
    other.Step(0.25);
    EXPECT_FLOAT_EQ(node->position.x, 5.0f);
}

TEST_F(TweenTest, MissingTargetsGiveEmptyHandlesThatChainHarmlessly) {
    // The setters accept an empty handle, so callers can chain without testing for a missing
    // target. The completion callback fails the test if it is ever run.
    TweenHandle t = Tweens::MoveTo(nullptr, {1, 1}, 1.0f).SetLoops(3).OnComplete([] { FAIL(); });
    EXPECT_FALSE(t.IsActive());
    Image loose;  // not on any node
    EXPECT_FALSE(Tweens::ColorTo(&loose, Color{}, 1.0f).IsActive());
    // Appending empty handles adds no step and no time. The sequence itself is real but has
    // nothing to play, so it is gone after the next frame.
    TweenHandle seq = Tweens::Sequence().Append(t).Append(TweenHandle{});
    EXPECT_EQ(seq.Duration(), 0.0f);
    Step(1.0);
    EXPECT_EQ(Tweens::Count(), 0);
}

}  // namespace
}  // namespace wobble
