/*
 * Queues requests and canned answers separately and pairs them in order on Poll; whichever queue
 * runs out first ends the pass.
 */
#include "tests/support/FakeHttpClient.h"

#include <algorithm>

namespace wobble::test {

HttpRequestId FakeHttpClient::Get(const HttpRequest& request, HttpCallback done) {
    urls.push_back(request.url);
    pending_.push_back({next_, std::move(done)});
    return next_++;
}

void FakeHttpClient::Cancel(HttpRequestId id) {
    std::erase_if(pending_, [id](const Pending& p) { return p.id == id; });
}

void FakeHttpClient::Poll() {
    while (!pending_.empty() && !answers_.empty()) {
        // Request and answer leave their queues before the callback runs, so it may call Get or
        // Cancel.
        Pending p = std::move(pending_.front());
        pending_.pop_front();
        Canned c = std::move(answers_.front());
        answers_.pop_front();
        HttpResponse r;
        r.status = c.status;
        r.body = std::move(c.body);
        r.ok = c.error.empty() && c.status >= 200 && c.status < 300;
        // A 404 without an error text becomes "HTTP 404".
        r.error = !c.error.empty() ? c.error : (r.ok ? "" : "HTTP " + std::to_string(c.status));
        if (p.done) p.done(r);
    }
}

}  // namespace wobble::test
