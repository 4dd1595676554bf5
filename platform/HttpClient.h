#pragma once
// Non-blocking HTTP GET; results are handed over on the frame loop by Poll().
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace wobble {

struct HttpRequest {
    std::string url;
    long timeout_ms = 10000;
    std::size_t max_body_bytes = 8u << 20;
};

struct HttpResponse {
    // True only for a completed transfer with a 2xx status.
    bool ok = false;
    long status = 0;
    std::string body;   // raw bytes; text responses are UTF-8
    std::string error;  // why it failed, for the log; empty when ok
    std::span<const std::uint8_t> Bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
    }
};

using HttpRequestId = std::uint64_t;
using HttpCallback = std::function<void(const HttpResponse&)>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Starts a GET. The callback runs later, from Poll(), exactly once unless the request is cancelled.
    virtual HttpRequestId Get(const HttpRequest& request, HttpCallback done) = 0;
    // Drops a request; its callback never runs.
    virtual void Cancel(HttpRequestId id) = 0;
    // Moves transfers on and delivers finished ones. Called once a frame.
    virtual void Poll() = 0;
    virtual std::size_t InFlight() const = 0;
};

// Percent-encodes everything but RFC 3986 unreserved characters, for query values.
std::string EscapeUrl(std::string_view text);

// Whether a plain-HTTP request to this URL's host is allowed (loopback only).
bool IsLoopbackUrl(std::string_view url);

}  // namespace wobble
