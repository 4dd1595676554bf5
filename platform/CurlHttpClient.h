#pragma once
// The real HttpClient: libcurl's multi interface, moved on by Poll() on the frame loop. No threads of its
// own, never blocks, and every callback runs from inside Poll().
#include <memory>
#include <string>

#include "platform/HttpClient.h"

namespace wobble {

struct CurlHttpClientOptions {
    // PEM file of the certificates to trust instead of the system ones (tests, self-signed local
    // setups); empty keeps the system store. Verification itself is always on.
    std::string ca_bundle_path;
};

// Only http and https; plain http only to loopback hosts; redirects are not followed. Callbacks may start
// or cancel requests; they must not destroy the client or call Poll() (a nested Poll() does nothing).
class CurlHttpClient : public HttpClient {
public:
    // Ready to use; initialises libcurl for the process on first use.
    explicit CurlHttpClient(CurlHttpClientOptions options = {});
    // Drops every request still in flight without running its callback.
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    // Never fails on the spot: a refused or unstartable request reports its error on the next Poll().
    HttpRequestId Get(const HttpRequest& request, HttpCallback done) override;
    // Safe with unknown or finished ids, and from inside a callback.
    void Cancel(HttpRequestId id) override;
    // Runs curl without waiting, then delivers what finished before this call began.
    void Poll() override;
    // Requests whose callback is still due.
    std::size_t InFlight() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace wobble
