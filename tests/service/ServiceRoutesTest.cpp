/*
 * Runs the service behind real sockets and checks its timestamp route over plain HTTP, then
 * certificate checking by CurlHttpClient over TLS. Each test starts a RunningService, in most
 * cases with a clock of its own passed in the options, and connects to the port it reports. The
 * TLS fixture makes its certificates once with the openssl command, and its Fetch turns the
 * client's polled callback into a returned response.
 */
#include "service/ServiceRoutes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "platform/CurlHttpClient.h"
#include "platform/Log.h"
#include "service/ServerLimits.h"
#include "service/ServiceServer.h"
#include "tests/support/RunningService.h"
#include "tests/support/TestPaths.h"

namespace wobble::service {
namespace {

using test::RunningService;

// The plain server as the service runs it, and its TLS server with the same limits.
std::unique_ptr<httplib::Server> PlainServer() {
    return std::make_unique<ServiceServer>();
}
std::unique_ptr<httplib::Server> TlsServer(const std::string& cert, const std::string& key) {
    auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    // An SSLServer is not a ServiceServer, so the limits have to be applied to it separately; {}
    // takes their defaults.
    ApplyLimits(*server, {});
    return server;
}

TEST(ServiceRoutes, TimestampAnswersTheClockOfEachRequestAsJson) {
    // Atomic because the service reads it on another thread than the one that sets it here.
    std::atomic<std::int64_t> now_ms{1767225600123};  // past 2^32, so a 32-bit slip shows
    RunningService service(PlainServer(), {.now_ms = [&] { return now_ms.load(); }});
    httplib::Client client("127.0.0.1", service.Port());

    // The second stamp proves that the clock is read for each request and not once at the start.
    for (const std::int64_t stamp : {std::int64_t{1767225600123}, std::int64_t{1767225609999}}) {
        now_ms = stamp;
        const auto response = client.Get("/server/timestamp.php?dummy=12345");
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->get_header_value("Content-Type"), "application/json");
        EXPECT_EQ(response->get_header_value("Cache-Control"), "no-store");
        const auto json = nlohmann::json::parse(response->body);
        // Comparing the whole object also rules out extra members. The integer check below is
        // still needed, because nlohmann::json treats 1 and 1.0 as equal.
        EXPECT_EQ(json, nlohmann::json({{"Result", {{"Timestamp", stamp}}}})) << response->body;
        EXPECT_TRUE(json["Result"]["Timestamp"].is_number_integer());
    }
}

TEST(ServiceRoutes, DefaultClockIsTheSystemClock) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    using std::chrono::system_clock;
    RunningService service(PlainServer(), {});
    httplib::Client client("127.0.0.1", service.Port());

    // Both bounds are cut to whole milliseconds just as the stamp is, so it must lie between them,
    // ends included, with no tolerance.
    const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const auto response = client.Get("/server/timestamp.php");
    const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    ASSERT_TRUE(response);
    const std::int64_t stamp = nlohmann::json::parse(response->body)["Result"]["Timestamp"];
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

TEST(ServiceRoutes, UnknownPathsAnswer404) {
    RunningService service(PlainServer(), {.now_ms = [] { return std::int64_t{1}; }});
    httplib::Client client("127.0.0.1", service.Port());
    // "timestampXphp" would match if the dot in the route were taken as a regex wildcard, and the
    // path ending in "/x" if the route matched by prefix.
    for (const char* path :
         {"/", "/server/", "/server/timestamp", "/server/timestampXphp", "/server/timestamp.php/x"}) {
        const auto response = client.Get(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->status, 404) << path;
    }
}

// Self-signed certificates made fresh for the run: one valid for 127.0.0.1, one for another name.
class ServiceTlsTest : public ::testing::Test {
protected:
    struct KeyPair {
        std::string cert;
        std::string key;
    };

    // Runs once for the whole suite. dir_ must be set first, since MakeSelfSigned builds its file
    // names from it; a failure is only stored here and reported by SetUp.
    static void SetUpTestSuite() {
        dir_ = test::MakeTempDir("service-tls");
        for_loopback_ = MakeSelfSigned("loopback", "IP:127.0.0.1,DNS:localhost");
        for_elsewhere_ = MakeSelfSigned("elsewhere", "DNS:elsewhere.test");
    }

    // Writes a key and a certificate into dir_ and returns their paths, or nullopt if openssl
    // fails. The names go into subjectAltName, which alone tells the two certificates apart by
    // host, as both share one CN. The log is overwritten by each call, so it shows the last run
    // only.
    static std::optional<KeyPair> MakeSelfSigned(const std::string& name, const std::string& names) {
        KeyPair pair{dir_ + "/" + name + ".crt", dir_ + "/" + name + ".key"};
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
            " -days 2 -subj /CN=wobble-test -addext subjectAltName=" +
            names + " -keyout " + pair.key + " -out " + pair.cert + " >" + dir_ + "/openssl.log 2>&1";
        if (std::system(command.c_str()) != 0) return std::nullopt;
        return pair;
    }

    void SetUp() override {
        // A fatal failure here keeps the test body from running, which dereferences both optionals
        // unchecked.
        ASSERT_TRUE(for_loopback_ && for_elsewhere_)
            << "the openssl command could not make test certificates; see " << dir_ << "/openssl.log";
        Log::SetQuiet(true);
    }
    void TearDown() override { Log::SetQuiet(false); }

    // Get only starts the request; the callback arrives from within Poll, so this polls until it
    // has run. The 10 s limit is longer than the request's own 5 s, so a timed-out request can
    // still report its error as a response.
    static HttpResponse Fetch(CurlHttpClient& client, const std::string& url) {
        std::optional<HttpResponse> response;
        client.Get({.url = url, .timeout_ms = 5000}, [&](const HttpResponse& r) { response = r; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!response && std::chrono::steady_clock::now() < deadline) {
            client.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(response.has_value()) << url;
        // With no response, the failure is already recorded and an empty response lets the caller
        // carry on.
        return response.value_or(HttpResponse{});
    }

    static inline std::string dir_;
    static inline std::optional<KeyPair> for_loopback_;
    static inline std::optional<KeyPair> for_elsewhere_;
};

TEST_F(ServiceTlsTest, HttpsVerifiesTheServerAgainstTheGivenCa) {
    struct Case {
        const char* name;
        const KeyPair& served;
        std::string ca_bundle_path;  // empty: the system store
        bool ok;
    };
    const Case cases[] = {
        {"trusted and named", *for_loopback_, for_loopback_->cert, true},
        {"unknown issuer", *for_loopback_, "", false},
        {"trusted, wrong host name", *for_elsewhere_, for_elsewhere_->cert, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningService service(TlsServer(c.served.cert, c.served.key),
                               {.now_ms = [] { return std::int64_t{1767225600123}; }});
        CurlHttpClient client({.ca_bundle_path = c.ca_bundle_path});
        const HttpResponse got = Fetch(
            client, "https://127.0.0.1:" + std::to_string(service.Port()) + "/server/timestamp.php?dummy=7");
        EXPECT_EQ(got.ok, c.ok) << got.error;
        if (c.ok) {
            EXPECT_EQ(nlohmann::json::parse(got.body)["Result"]["Timestamp"], 1767225600123);
        } else {
            // The message must speak of the certificate, so that a refused connection or a timeout
            // does not pass for a rejected one.
            EXPECT_NE(got.error.find("certificate"), std::string::npos) << got.error;
            EXPECT_EQ(got.body, "");
        }
    }
}

}  // namespace
}  // namespace wobble::service
