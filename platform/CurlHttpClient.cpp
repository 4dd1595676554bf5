/*
 * Runs HTTP GET requests through one curl multi handle that advances when Poll is called. Get
 * checks the URL, sets up a transfer and returns an id; a request that fails before curl takes it
 * over waits in pending. Poll gathers the pending failures and the finished transfers into one
 * batch and then runs their callbacks. Cancel therefore looks in three places: running, pending
 * and being delivered. The shared state has no lock, so Get, Cancel and Poll belong on one thread.
 */
#include "platform/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Log.h"

namespace wobble {

namespace {

constexpr const char* kArea = "http";
// Read from the request struct's own default, so that the fallback and the default cannot drift
// apart.
const long kDefaultTimeoutMs = HttpRequest{}.timeout_ms;

bool CurlReady() {
    // curl_global_init is not safe to race with itself on every build, so it runs exactly once.
    static const bool ready = [] {
        const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (rc != CURLE_OK)
            Log::Error(kArea, std::string("curl_global_init failed: ") + curl_easy_strerror(rc));
        return rc == CURLE_OK;
    }();
    return ready;
}

// The URL without user info, query or fragment: those may carry tokens and never reach the log.
std::string UrlForLog(std::string_view url) {
    // The query and fragment go first, so that a "://" or '@' inside them cannot mislead the
    // searches below.
    url = url.substr(0, url.find_first_of("?#"));
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return "(malformed URL)";
    const auto authority_start = scheme_end + 3;
    // A URL without a path gives npos here, which min turns into the end of the text.
    const auto authority_end = std::min(url.find('/', authority_start), url.size());
    const auto at = url.substr(authority_start, authority_end - authority_start).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, authority_start)) + std::string(url.substr(authority_start + at + 1));
}

// One running request with its curl handles. curl keeps raw pointers to this object and its error
// buffer, so it must stay at one address until the easy handle is done; hence no copies, and a
// unique_ptr in the map.
struct Transfer {
    HttpRequestId id = 0;
    CURL* easy = nullptr;
    CURLU* url = nullptr;
    HttpCallback done;
    std::string body;
    std::size_t max_body_bytes = 0;
    long timeout_ms = 0;
    bool too_large = false;
    std::string log_url;
    char error_text[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        // The easy handle goes first, because it uses the URL handle without owning it.
        if (easy) curl_easy_cleanup(easy);
        if (url) curl_url_cleanup(url);
    }
};

// Holds just what a callback needs, so the curl handles can be freed before the callback runs.
struct Finished {
    HttpRequestId id = 0;
    HttpCallback done;  // empty once cancelled or delivered
    HttpResponse response;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // The stored body never exceeds the cap, so the subtraction cannot wrap, while adding the
    // sizes could. With a cap of 10 and 8 bytes stored, 2 more fit and 3 abort the transfer.
    if (bytes > transfer->max_body_bytes - transfer->body.size()) {
        // Covers chunked answers and lying Content-Length headers; returning short aborts the transfer.
        transfer->too_large = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return bytes;
}

std::string TooLarge(std::size_t max_body_bytes) {
    return "response larger than " + std::to_string(max_body_bytes) + " bytes";
}

HttpResponse ResponseOf(Transfer& transfer, CURLcode result) {
    HttpResponse response;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &response.status);
    // Tested before the general errors, because curl reports the abort from WriteBody as a write
    // error, which would hide the real reason.
    if (transfer.too_large || result == CURLE_FILESIZE_EXCEEDED) {
        response.error = TooLarge(transfer.max_body_bytes);
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        response.error = "timed out after " + std::to_string(transfer.timeout_ms) + " ms";
    } else if (result != CURLE_OK) {
        // curl does not fill the buffer for every error, so the general text for the code stands
        // in when it is empty.
        response.error = transfer.error_text[0] ? transfer.error_text : curl_easy_strerror(result);
    } else {
        // The body of an error status is kept: services put their reason there.
        response.body = std::move(transfer.body);
        // Redirects are not followed, so a 302 also ends as an error, "HTTP 302".
        if (response.status >= 200 && response.status < 300) {
            response.ok = true;
        } else {
            response.error = "HTTP " + std::to_string(response.status);
        }
    }
    return response;
}

}  // namespace

struct CurlHttpClient::Impl {
    CurlHttpClientOptions options;
    CURLM* multi = nullptr;
    HttpRequestId next_id = 1;
    std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>> transfers;
    // Failed before reaching curl; reported on the next Poll so callers never see a callback inside Get.
    std::deque<Finished> pending;
    // The batch being handed out by Poll; Cancel reaches into it so a callback can stop a later one.
    std::vector<Finished> delivering;
    // Makes a Poll called from inside a callback return at once, instead of replacing the batch
    // that is being delivered.
    bool polling = false;

    ~Impl() {
        // curl wants easy handles taken out of the multi handle before either is freed. Requests
        // still open at this point end without a callback.
        for (auto& [id, transfer] : transfers) {
            if (multi) curl_multi_remove_handle(multi, transfer->easy);
        }
        transfers.clear();
        if (multi) curl_multi_cleanup(multi);
    }

    // Turns a request that cannot start into a queued failure. The caller still gets a normal id,
    // which Cancel accepts until the failure is delivered.
    HttpRequestId Refuse(HttpRequestId id, const std::string& url, std::string why, HttpCallback done) {
        Log::Warn(kArea, "GET " + UrlForLog(url) + " not started: " + why);
        HttpResponse response;
        response.error = std::move(why);
        pending.push_back(Finished{id, std::move(done), std::move(response)});
        return id;
    }

    void Finish(CURL* easy, CURLcode result, std::vector<Finished>& out) {
        char* user = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &user);
        // The private pointer is the Transfer that Get stored in the handle; its id finds the map
        // entry that owns it.
        auto it = transfers.find(reinterpret_cast<Transfer*>(user)->id);
        if (it == transfers.end()) return;
        Transfer& transfer = *it->second;
        // Must come before the erase below: it reads the easy handle and moves the body out of the
        // transfer.
        HttpResponse response = ResponseOf(transfer, result);
        if (!response.ok) Log::Warn(kArea, "GET " + transfer.log_url + " failed: " + response.error);
        out.push_back(Finished{transfer.id, std::move(transfer.done), std::move(response)});
        // Detached first, because erasing the entry frees the easy handle; the transfer reference
        // is dead after that.
        curl_multi_remove_handle(multi, easy);
        transfers.erase(it);
    }
};

CurlHttpClient::CurlHttpClient(CurlHttpClientOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    // When curl's global start failed, multi stays null and Get refuses each request.
    if (CurlReady()) impl_->multi = curl_multi_init();
    if (!impl_->multi) Log::Error(kArea, "curl_multi_init failed; every request will fail");
}

CurlHttpClient::~CurlHttpClient() = default;

HttpRequestId CurlHttpClient::Get(const HttpRequest& request, HttpCallback done) {
    Impl& impl = *impl_;
    const HttpRequestId id = impl.next_id++;
    if (!impl.multi)
        return impl.Refuse(id, request.url, "HTTP is unavailable (curl failed to start)", std::move(done));

    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->max_body_bytes = request.max_body_bytes;
    // A request must never hang for good, so "no timeout" is not on offer.
    transfer->timeout_ms = request.timeout_ms > 0 ? request.timeout_ms : kDefaultTimeoutMs;
    transfer->log_url = UrlForLog(request.url);

    // curl's own parse decides where the request goes, so the checks below look at that same parse.
    transfer->url = curl_url();
    if (!transfer->url) return impl.Refuse(id, request.url, "out of memory", std::move(done));
    // With no flags set curl does not guess a missing scheme, so "host/path" is refused here as
    // malformed.
    const CURLUcode parsed = curl_url_set(transfer->url, CURLUPART_URL, request.url.c_str(), 0);
    if (parsed != CURLUE_OK) {
        return impl.Refuse(id, request.url, std::string("malformed URL: ") + curl_url_strerror(parsed),
                           std::move(done));
    }
    std::string scheme;
    std::string host;
    for (auto [part, out] : {std::pair{CURLUPART_SCHEME, &scheme}, std::pair{CURLUPART_HOST, &host}}) {
        char* text = nullptr;
        // A part curl cannot give leaves its string empty, and an empty scheme is refused below.
        // curl allocates the text, so curl_free releases it; null is fine there.
        if (curl_url_get(transfer->url, part, &text, 0) == CURLUE_OK && text) *out = text;
        curl_free(text);
    }
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") {
        return impl.Refuse(id, request.url, "unsupported URL scheme \"" + scheme + "\"", std::move(done));
    }
    // Both the raw text and the host from curl's parse must be loopback. If the two readings of a
    // URL differ, it does not count as local, and plain HTTP to it is refused.
    const bool loopback = IsLoopbackUrl(request.url) && IsLoopbackUrl("http://" + host + "/");
    if (scheme == "http" && !loopback) {
        return impl.Refuse(id, request.url, "plain HTTP is refused to a non-loopback host; use https",
                           std::move(done));
    }

    transfer->easy = curl_easy_init();
    if (!transfer->easy) return impl.Refuse(id, request.url, "curl_easy_init failed", std::move(done));
    CURL* easy = transfer->easy;
    CURLcode setup = CURLE_OK;
    // Keeps the first failure only, so one test after the whole list of options reports the
    // original cause.
    auto check = [&setup](CURLcode rc) {
        if (setup == CURLE_OK) setup = rc;
    };
    check(curl_easy_setopt(easy, CURLOPT_CURLU, transfer->url));
    check(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    // Redirects are not followed: a Location could lead plain HTTP off the machine.
    check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
    check(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    // Keeps curl from using signals for its timeouts, which do not mix well with threads.
    check(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    // Limits the whole transfer, from name lookup to the last byte, not each single read.
    check(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, transfer->timeout_ms));
    check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    // The value 2 demands that the certificate match the host name; checking the peer alone would
    // accept a valid certificate of another host.
    check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    // Sets the lowest accepted version; newer ones can still be negotiated.
    check(curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)));
    if (!impl.options.ca_bundle_path.empty()) {
        check(curl_easy_setopt(easy, CURLOPT_CAINFO, impl.options.ca_bundle_path.c_str()));
    }
    // A loopback service is never reached through a proxy from the environment.
    if (loopback) check(curl_easy_setopt(easy, CURLOPT_NOPROXY, "*"));
    // Refuses early on a Content-Length over the cap; WriteBody catches the rest.
    if (request.max_body_bytes > 0 &&
        request.max_body_bytes <= static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max())) {
        // A cap of 0 skips this option, since curl takes 0 as no limit; WriteBody then stops the
        // transfer at the first byte.
        check(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                               static_cast<curl_off_t>(request.max_body_bytes)));
    }
    check(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody));
    check(curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get()));
    check(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error_text));
    check(curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get()));
    check(curl_easy_setopt(easy, CURLOPT_USERAGENT, "WobbleRoo/0.1"));
    if (setup != CURLE_OK) {
        return impl.Refuse(id, request.url,
                           std::string("cannot set up request: ") + curl_easy_strerror(setup),
                           std::move(done));
    }
    // This only registers the handle; the transfer moves when Poll calls curl_multi_perform.
    const CURLMcode added = curl_multi_add_handle(impl.multi, easy);
    if (added != CURLM_OK) {
        return impl.Refuse(id, request.url,
                           std::string("cannot start request: ") + curl_multi_strerror(added),
                           std::move(done));
    }
    // Moved only now, because each refusal above still needs the callback.
    transfer->done = std::move(done);
    impl.transfers.emplace(id, std::move(transfer));
    return id;
}

// Drops the request without running its callback; an id that is unknown or already delivered
// changes nothing.
void CurlHttpClient::Cancel(HttpRequestId id) {
    Impl& impl = *impl_;
    if (auto it = impl.transfers.find(id); it != impl.transfers.end()) {
        curl_multi_remove_handle(impl.multi, it->second->easy);
        impl.transfers.erase(it);
        return;
    }
    auto same = [id](const Finished& f) { return f.id == id; };
    if (auto it = std::find_if(impl.pending.begin(), impl.pending.end(), same); it != impl.pending.end()) {
        impl.pending.erase(it);
        return;
    }
    // Not erased: Poll is walking this vector by index.
    for (Finished& f : impl.delivering) {
        if (f.id == id) f.done = nullptr;
    }
}

void CurlHttpClient::Poll() {
    Impl& impl = *impl_;
    if (impl.polling) return;
    impl.polling = true;

    // Takes the queued failures out before any callback runs, so a Get refused inside a callback
    // waits for the next Poll instead of lengthening this batch.
    std::vector<Finished> batch(std::make_move_iterator(impl.pending.begin()),
                                std::make_move_iterator(impl.pending.end()));
    impl.pending.clear();
    if (impl.multi) {
        int running = 0;
        // Does the work that is possible right now and returns without waiting for the network, so
        // a frame is not held up.
        const CURLMcode rc = curl_multi_perform(impl.multi, &running);
        if (rc != CURLM_OK) Log::Warn(kArea, std::string("curl_multi_perform: ") + curl_multi_strerror(rc));
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(impl.multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // msg dies with the handle's removal, so its fields are copied first.
            CURL* easy = msg->easy_handle;
            const CURLcode result = msg->data.result;
            impl.Finish(easy, result, batch);
        }
    }

    impl.delivering = std::move(batch);
    // If a callback throws, the rest of the batch goes back to be delivered on the next Poll.
    struct Guard {
        Impl& impl;
        std::size_t next = 0;
        // Runs on the normal way out too, where nothing is left to put back and it just clears the
        // batch and the flag. Going backwards with push_front keeps the order: if the first of
        // three callbacks throws, next is 1, so index 2 goes in front and then index 1 before it.
        // Cancelled entries are left out.
        ~Guard() {
            for (std::size_t i = impl.delivering.size(); i > next; --i) {
                Finished& f = impl.delivering[i - 1];
                if (f.done) impl.pending.push_front(std::move(f));
            }
            impl.delivering.clear();
            impl.polling = false;
        }
    } guard{impl};
    while (guard.next < impl.delivering.size()) {
        // The index moves on before the callback runs, so a result whose callback throws is not
        // delivered a second time.
        Finished& f = impl.delivering[guard.next++];
        if (!f.done) continue;
        // Moved out first: the callback may Cancel its own id, which clears f.done.
        HttpCallback done = std::move(f.done);
        f.done = nullptr;
        const HttpResponse response = std::move(f.response);
        done(response);
    }
}

std::size_t CurlHttpClient::InFlight() const {
    const Impl& impl = *impl_;
    // During delivery this counts the results still to be handed out. The request whose callback
    // is running is no longer among them, as its done was emptied first.
    const auto due = std::count_if(impl.delivering.begin(), impl.delivering.end(),
                                   [](const Finished& f) { return static_cast<bool>(f.done); });
    return impl.transfers.size() + impl.pending.size() + static_cast<std::size_t>(due);
}

}  // namespace wobble
