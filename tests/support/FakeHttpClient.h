#pragma once
// An HTTP client whose answers the test writes; they are delivered on Poll, like real ones.
#include <deque>
#include <string>
#include <vector>

#include "platform/HttpClient.h"

namespace wobble::test {

class FakeHttpClient : public HttpClient {
public:
    // The next request gets this answer (first queued, first used). No queued answer: the request
    // stays in flight until one is queued.
    void Answer(long status, std::string body) { answers_.push_back({status, std::move(body), ""}); }
    void Fail(std::string error) { answers_.push_back({0, "", std::move(error)}); }

    HttpRequestId Get(const HttpRequest& request, HttpCallback done) override;
    void Cancel(HttpRequestId id) override;
    void Poll() override;
    std::size_t InFlight() const override { return pending_.size(); }

    std::vector<std::string> urls;  // every URL asked for, in order

private:
    struct Canned {
        long status;
        std::string body;
        std::string error;
    };
    struct Pending {
        HttpRequestId id;
        HttpCallback done;
    };
    std::deque<Canned> answers_;
    std::deque<Pending> pending_;
    HttpRequestId next_ = 1;
};

}  // namespace wobble::test
