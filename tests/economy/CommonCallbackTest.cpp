#include "economy/CommonCallback.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/Log.h"
#include "platform/Services.h"

using wobble::CommonCallback;
using wobble::FrameLoop;
using wobble::TimeKind;

namespace {

constexpr double kFrameSec = 1.0 / 60;

// Steps loop one frame at a time until fired is set or max_frames pass.
void StepUntil(FrameLoop& loop, const bool& fired, int max_frames) {
    for (int i = 0; i < max_frames && !fired; ++i) loop.Step(kFrameSec);
}

// Puts a loop of the test's own behind Services::Loop() and takes it away again afterwards.
class CommonCallbackOnServices : public ::testing::Test {
protected:
    void SetUp() override {
        wobble::ServiceSet set;
        set.loop = &loop;
        wobble::Services::Install(set);
    }
    void TearDown() override { wobble::Services::Install(wobble::ServiceSet{}); }
    FrameLoop loop;
};

}  // namespace

TEST(CommonCallback, WaitsAreCachedPerExactSecondsAndClock) {
    const auto& one = CommonCallback::WaitForSecond(1);
    EXPECT_EQ(&one, &CommonCallback::WaitForSecond(1.0f));
    EXPECT_EQ(one.seconds, 1.0f);
    EXPECT_EQ(one.kind, TimeKind::Scaled);

    const float just_over = std::nextafter(1.0f, 2.0f);
    const auto& over = CommonCallback::WaitForSecond(just_over);
    EXPECT_NE(&over, &one);
    EXPECT_EQ(over.seconds, just_over);
    EXPECT_EQ(&one, &CommonCallback::WaitForSecond(1));  // still there after another insertion

    const auto& real = CommonCallback::WaitForSecondRealtime(1);
    EXPECT_NE(&real, &one);
    EXPECT_EQ(real.kind, TimeKind::Unscaled);
    EXPECT_EQ(&real, &CommonCallback::WaitForSecondRealtime(1));

    // NaN never equals itself; without care each call would grow the cache.
    wobble::Log::SetQuiet(true);
    const auto& nan_wait = CommonCallback::WaitForSecond(std::nanf(""));
    EXPECT_EQ(&nan_wait, &CommonCallback::WaitForSecond(std::nanf("")));
    EXPECT_EQ(nan_wait.seconds, 0.0f);
    wobble::Log::SetQuiet(false);
}

TEST_F(CommonCallbackOnServices, SetTimeoutFiresOnceTheWaitHasPassed) {
    bool fired = false;
    double fired_at = -1;
    CommonCallback::SetTimeout(
        [&] {
            fired = true;
            fired_at = loop.Time();
        },
        0.5f);

    StepUntil(loop, fired, 120);
    ASSERT_TRUE(fired);
    EXPECT_GE(fired_at, 0.5);
    EXPECT_LT(fired_at - kFrameSec, 0.5);  // not a frame late either
}

TEST_F(CommonCallbackOnServices, SetTimeoutWaitsOnScaledTime) {
    loop.SetTimeScale(0.5f);
    bool fired = false;
    CommonCallback::SetTimeout([&] { fired = true; }, 0.5f);
    StepUntil(loop, fired, 120);
    ASSERT_TRUE(fired);
    EXPECT_GE(loop.UnscaledTime(), 1.0 - 1e-9);  // half speed: twice the real time
}

TEST_F(CommonCallbackOnServices, CancelledOrEmptyTimeoutsDoNothing) {
    bool fired = false;
    const auto id = CommonCallback::SetTimeout([&] { fired = true; }, 0.25f);
    ASSERT_TRUE(loop.IsPending(id));
    wobble::Services::Loop().Cancel(id);

    const auto empty_id = CommonCallback::SetTimeout(std::function<void()>(), 0.25f);
    for (int i = 0; i < 60; ++i) loop.Step(kFrameSec);
    EXPECT_FALSE(fired);
    EXPECT_FALSE(loop.IsPending(empty_id));  // it came due and was dropped without a crash
}

TEST(CommonCallback, SetTimeoutOnAGivenLoop) {
    FrameLoop loop;
    bool fired = false;
    CommonCallback::SetTimeout(
        loop, [&] { fired = true; }, 0.1f);
    loop.Step(0.05);
    EXPECT_FALSE(fired);
    loop.Step(0.06);
    EXPECT_TRUE(fired);
}
