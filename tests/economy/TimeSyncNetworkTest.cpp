// The game clock against real HTTP: the real wobble-service, and a scripted server for the bad days.
#include <gtest/gtest.h>

#include <chrono>

#include "economy/TimeSync.h"
#include "platform/CurlHttpClient.h"
#include "tests/support/GameFixture.h"
#include "tests/support/GameRun.h"
#include "tests/support/ScriptedServer.h"

namespace wobble {
namespace {

test::ScriptedAnswer Reply(int status, std::string body, int delay_ms = 0) {
    test::ScriptedAnswer a;
    a.status = status;
    a.body = std::move(body);
    a.delay_ms = delay_ms;
    return a;
}

// Reads the machine's clock, because the real service answers with real time and the fixture's
// clock stands at a fixed date.
double RealNowMs() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

class TimeSyncNetworkTest : public test::GameFixture {
protected:
    void SetUp() override {
        http = &curl;
        GameFixture::SetUp();
    }
    void TearDown() override {
        // The limit is static and one test lowers it to 200, so it is put back for the tests that
        // follow.
        TimeSync::timeout_ms = 10000;
        GameFixture::TearDown();
    }
    // A server's address is known only once it runs, so the services are installed again with the
    // new setting.
    void UseService(const std::string& url) {
        settings.service_url = url;
        Install();
    }
    bool WaitForFetch() {
        // Loading ends on success and on failure alike; callers ask IsEnable which one it was.
        return StepUntil([] { return !TimeSync::loading; });
    }
    CurlHttpClient curl;
};

TEST_F(TimeSyncNetworkTest, RealServiceSetsTheClock) {
    const test::ServiceProcess service;
    ASSERT_FALSE(service.Url().empty());
    UseService(service.Url());
    TimeSync::Init();
    ASSERT_TRUE(WaitForFetch());
    EXPECT_TRUE(TimeSync::IsEnable());
    EXPECT_NEAR(TimeSync::GetTime(), RealNowMs(), 5000);
}

TEST_F(TimeSyncNetworkTest, BadAnswersAreFailuresAndAreRetried) {
    test::ScriptedServer server;
    // Three kinds of bad answer: an error status, JSON that breaks off, and valid JSON with a zero
    // stamp.
    server.Script("/server/timestamp.php", {Reply(500, "down"), Reply(200, "{\"Result\":"),
                                            Reply(200, R"({"Result":{"Timestamp":0}})")});
    UseService(server.Url(""));
    TimeSync::Init();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(StepUntil([&] { return TimeSync::count_retry == attempt; })) << attempt;
        EXPECT_FALSE(TimeSync::IsEnable());
        // The device clock stands still here, so the clock goes on from the ticked game time.
        EXPECT_GE(TimeSync::time_server, static_cast<double>(clock.UtcNowMs()));
        // At 60 frames a second these are 65 and 125 frames, just past the two delays.
        StepFrames(attempt * 60 + 5);  // the retry waits 1 s, then 2 s
    }
    // Five more seconds bring no fourth request, so two retries are the limit.
    StepFrames(300);
    EXPECT_EQ(server.RequestCount("/server/timestamp.php"), 3);
    EXPECT_EQ(server.LastQuery("/server/timestamp.php").at("dummy"), std::to_string(clock.UtcNowMs()));
}

TEST_F(TimeSyncNetworkTest, ASlowAnswerTimesOutAndFallsBack) {
    test::ScriptedServer server;
    // The stamp itself is good, but it comes after 2000 ms against a limit of 200, so only the
    // timeout can fail this fetch.
    server.Answer("/server/timestamp.php", Reply(200, R"({"Result":{"Timestamp":1767229200000}})", 2000));
    UseService(server.Url(""));
    TimeSync::timeout_ms = 200;
    TimeSync::Init();
    ASSERT_TRUE(WaitForFetch());
    EXPECT_FALSE(TimeSync::IsEnable());
    EXPECT_EQ(TimeSync::count_retry, 1);
    EXPECT_DOUBLE_EQ(TimeSync::GetTime(), static_cast<double>(clock.UtcNowMs()));
}

}  // namespace
}  // namespace wobble
