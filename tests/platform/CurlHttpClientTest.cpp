#include "platform/CurlHttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/Log.h"
#include "tests/support/ScriptedServer.h"

namespace wobble {
namespace {

using test::ScriptedAnswer;
using test::ScriptedServer;

class CurlHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetQuiet(true); }
    void TearDown() override { Log::SetQuiet(false); }

    // Polls like the frame loop does until pred() holds; false if the deadline passed first.
    bool PollUntil(const std::function<bool()>& pred, CurlHttpClient& with) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            with.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool PollUntil(const std::function<bool()>& pred) { return PollUntil(pred, client); }

    // Runs one GET to its end; checks the callback runs once and never inside Get().
    HttpResponse Fetch(const HttpRequest& request) {
        std::optional<HttpResponse> response;
        int calls = 0;
        client.Get(request, [&](const HttpResponse& r) {
            response = r;
            ++calls;
        });
        EXPECT_EQ(calls, 0) << "the callback ran inside Get";
        EXPECT_TRUE(PollUntil([&] { return calls > 0; })) << request.url;
        client.Poll();
        EXPECT_EQ(calls, 1) << request.url;
        return response.value_or(HttpResponse{});
    }

    ScriptedServer server;
    CurlHttpClient client;
};

TEST_F(CurlHttpClientTest, OkAnswerDeliversTheBytesFromPoll) {
    const std::string bytes("roo\0\x01\xff\r\nhop", 11);
    server.Answer("/data", {.status = 200, .body = bytes, .content_type = "application/octet-stream"});

    bool done = false;
    HttpResponse got;
    client.Get({.url = server.Url("/data?dummy=1")}, [&](const HttpResponse& r) {
        got = r;
        done = true;
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(client.InFlight(), 1u);
    ASSERT_TRUE(PollUntil([&] { return done; }));

    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, bytes);
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(CurlHttpClientTest, FailuresCarryStatusAndReason) {
    struct Case {
        const char* path;
        ScriptedAnswer answer;
        long timeout_ms;
        std::size_t max_body_bytes;
        long status;
        const char* error;
    };
    const Case cases[] = {
        {"/broken", {.status = 500, .body = "{}"}, 5000, 1000, 500, "HTTP 500"},
        {"/missing", {.status = 404, .body = ""}, 5000, 1000, 404, "HTTP 404"},
        {"/slow", {.body = "late", .delay_ms = 5000}, 200, 1000, 0, "timed out after 200 ms"},
        {"/big", {.body = std::string(1001, 'x')}, 5000, 1000, 200, "response larger than 1000 bytes"},
        {"/big-chunked",
         {.body = std::string(100000, 'x'), .chunked = true},
         5000,
         1000,
         200,
         "response larger than 1000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.Answer(c.path, c.answer);
        const HttpResponse got = Fetch(
            {.url = server.Url(c.path), .timeout_ms = c.timeout_ms, .max_body_bytes = c.max_body_bytes});
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.error, c.error);
    }
}

TEST_F(CurlHttpClientTest, BodyExactlyAtTheCapIsAccepted) {
    server.Answer("/edge", {.body = std::string(1000, 'x'), .chunked = true});
    const HttpResponse got = Fetch({.url = server.Url("/edge"), .max_body_bytes = 1000});
    EXPECT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.body.size(), 1000u);
}

TEST_F(CurlHttpClientTest, CancelledRequestNeverCallsBack) {
    server.Answer("/cancelled", {.body = "a", .delay_ms = 50});
    server.Answer("/after", {.body = "b", .delay_ms = 150});
    bool cancelled_called = false;
    const HttpRequestId id =
        client.Get({.url = server.Url("/cancelled")}, [&](const HttpResponse&) { cancelled_called = true; });
    // Cancelled mid-transfer, once the server has it, not merely before it starts.
    ASSERT_TRUE(PollUntil([&] { return server.RequestCount("/cancelled") == 1; }));
    client.Cancel(id);
    EXPECT_EQ(client.InFlight(), 0u);

    EXPECT_TRUE(Fetch({.url = server.Url("/after")}).ok);
    EXPECT_FALSE(cancelled_called);
    client.Cancel(id);  // stale ids are harmless
}

TEST_F(CurlHttpClientTest, DestroyingTheClientDropsRequestsInFlight) {
    server.Answer("/pending", {.body = "a", .delay_ms = 100});
    bool called = false;
    {
        CurlHttpClient doomed;
        doomed.Get({.url = server.Url("/pending")}, [&](const HttpResponse&) { called = true; });
        ASSERT_TRUE(PollUntil([&] { return server.RequestCount("/pending") == 1; }, doomed));
    }
    EXPECT_FALSE(called);
}

TEST_F(CurlHttpClientTest, CallbacksMayCancelAndStartRequests) {
    // Two refusals land in the same Poll, so the first callback reaches the second before it runs.
    const std::string off_loopback = "http://0.0.0.0:" + std::to_string(server.Port());
    server.Answer("/third", {.body = "three"});
    HttpRequestId first = 0;
    HttpRequestId second = 0;
    bool second_called = false;
    std::optional<HttpResponse> third;
    first = client.Get({.url = off_loopback + "/first"}, [&](const HttpResponse&) {
        client.Cancel(first);
        client.Cancel(second);
        client.Get({.url = server.Url("/third")}, [&](const HttpResponse& r) { third = r; });
    });
    second =
        client.Get({.url = off_loopback + "/second"}, [&](const HttpResponse&) { second_called = true; });

    client.Poll();
    EXPECT_EQ(client.InFlight(), 1u);
    ASSERT_TRUE(PollUntil([&] { return third.has_value(); }));
    EXPECT_TRUE(third->ok);
    EXPECT_EQ(third->body, "three");
    EXPECT_FALSE(second_called);
}

TEST_F(CurlHttpClientTest, RefusedUrlsFailOnTheNextPollWithoutTraffic) {
    // 0.0.0.0 reaches this machine's server, so a request that slips through shows up in its count.
    const std::string port = std::to_string(server.Port());
    struct Case {
        std::string url;
        const char* error;
    };
    const Case cases[] = {
        {"http://0.0.0.0:" + port + "/x", "plain HTTP is refused to a non-loopback host; use https"},
        {"http://127.0.0.1@0.0.0.0:" + port + "/x",
         "plain HTTP is refused to a non-loopback host; use https"},
        {"ftp://127.0.0.1:" + port + "/x", "unsupported URL scheme \"ftp\""},
        {"file:///etc/hostname", "unsupported URL scheme \"file\""},
        {"no scheme at all", "malformed URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::optional<HttpResponse> got;
        client.Get({.url = c.url}, [&](const HttpResponse& r) { got = r; });
        EXPECT_FALSE(got.has_value()) << "refusals are never delivered inside Get";
        client.Poll();
        ASSERT_TRUE(got.has_value());
        EXPECT_FALSE(got->ok);
        EXPECT_EQ(got->status, 0);
        EXPECT_EQ(got->error.substr(0, std::string(c.error).size()), c.error);
    }
    EXPECT_EQ(server.TotalRequests(), 0);
}

TEST(IsLoopbackUrl, AcceptsOnlyLoopbackHosts) {
    struct Case {
        const char* url;
        bool loopback;
    };
    const Case cases[] = {
        {"http://127.0.0.1/", true},
        {"http://127.0.0.1:8765/server/timestamp.php?dummy=1", true},
        {"http://127.255.3.4", true},
        {"http://localhost:80/", true},
        {"HTTP://LocalHost/", true},
        {"http://[::1]:8765/", true},
        {"http://[0:0:0:0:0:0:0:1]/", true},
        {"http://evil.com@127.0.0.1/", true},
        {"http://user:pass@localhost:1/", true},
        {"http://127.0.0.1?to=@evil.com", true},
        {"http://127.0.0.1#@evil.com", true},
        {"http://127.0.0.1.evil.com/", false},
        {"http://localhost.evil.com/", false},
        {"http://127.0.0.1@evil.com/", false},
        {"http://127.0.0.1:80@evil.com/", false},
        {"http://a@b@127.0.0.1/", false},
        {"http://127.0.0.1\\@evil.com/", false},
        {"http://evil.com/127.0.0.1", false},
        {"http://evil.com/?host=localhost", false},
        {"http://128.0.0.1/", false},
        {"http://10.0.0.1/", false},
        {"http://0.0.0.0/", false},
        {"http://[::2]/", false},
        {"http://[::1%25lo]/", false},
        {"http://[::1/", false},
        // Forms a resolver may read as loopback are refused rather than guessed at.
        {"http://127.1/", false},
        {"http://0177.0.0.1/", false},
        {"http://127.0.0.010/", false},
        {"http://%31%32%37.0.0.1/", false},
        {"http://127.0.0.256/", false},
        {"http://127.0.0.1.1/", false},
        {"http://127.0.0.1./", false},
        {"http://127.0.0.1:80x/", false},
        {"127.0.0.1/", false},
        {"http://", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLoopbackUrl(c.url), c.loopback) << c.url;
}

TEST(EscapeUrl, EncodesAllButUnreservedInUppercaseHex) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"a+b=c&d", "a%2Bb%3Dc%26d"},
        {"/?#[]@!%", "%2F%3F%23%5B%5D%40%21%25"},
        {"\xC3\xA9", "%C3%A9"},
        {std::string("\0\xff", 2), "%00%FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeUrl(c.text), c.escaped) << c.text;
}

}  // namespace
}  // namespace wobble
