/*
 * Serves scripted answers from a background thread while the test scripts paths and reads counters
 * from its own. The constructor binds, starts the accept loop and waits for it; each GET then goes
 * to State::Serve, which records the request and picks an answer under the mutex the test-side
 * methods also take. The destructor wakes delayed answers before it stops the server and joins.
 */
#include "tests/support/ScriptedServer.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace wobble::test {

struct ScriptedServer::State {
    mutable std::mutex mutex;
    std::condition_variable stopping_changed;
    bool stopping = false;
    std::map<std::string, std::deque<ScriptedAnswer>> scripts;
    std::map<std::string, int> counts;
    int total = 0;
    std::map<std::string, std::map<std::string, std::string>> last_query;
    // Atomic because the constructor polls it without taking the mutex.
    std::atomic<bool> loop_ended{false};

    void Serve(const httplib::Request& request, httplib::Response& response);
};

ScriptedServer::ScriptedServer()
    : state_(std::make_shared<State>()), server_(std::make_unique<httplib::Server>()) {
    // One request per connection and short idle waits, so stopping never waits on a parked keep-alive.
    server_->set_keep_alive_max_count(1);
    server_->set_keep_alive_timeout(1);
    server_->set_read_timeout(2);
    // The handler holds its own reference to the state, which therefore lives as long as the
    // handler does. Only GET is routed.
    server_->Get(".*", [state = state_](const httplib::Request& request, httplib::Response& response) {
        state->Serve(request, response);
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("ScriptedServer: cannot bind 127.0.0.1");
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        state_->loop_ended = true;
    });
    // stop() is ignored until the accept loop runs, so the destructor must not race its start.
    while (!server_->is_running() && !state_->loop_ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!server_->is_running()) {
        // The destructor does not run when a constructor throws, and destroying a joinable
        // std::thread ends the process, so the thread is joined here.
        thread_.join();
        throw std::runtime_error("ScriptedServer: the accept loop did not start");
    }
}

ScriptedServer::~ScriptedServer() {
    {
        std::lock_guard lock(state_->mutex);
        // Set under the mutex so that a handler about to wait cannot miss the wake-up between its
        // check and its sleep.
        state_->stopping = true;
    }
    state_->stopping_changed.notify_all();
    server_->stop();
    thread_.join();
}

std::string ScriptedServer::Url(std::string_view path_and_query) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path_and_query);
}

void ScriptedServer::Script(const std::string& path, std::vector<ScriptedAnswer> answers) {
    std::lock_guard lock(state_->mutex);
    // An empty list leaves an empty script, which Serve answers with 404 like a path that has
    // none.
    state_->scripts[path] = std::deque<ScriptedAnswer>(std::make_move_iterator(answers.begin()),
                                                       std::make_move_iterator(answers.end()));
}

int ScriptedServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->counts.find(path);
    return it == state_->counts.end() ? 0 : it->second;
}

int ScriptedServer::TotalRequests() const {
    std::lock_guard lock(state_->mutex);
    return state_->total;
}

std::map<std::string, std::string> ScriptedServer::LastQuery(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->last_query.find(path);
    return it == state_->last_query.end() ? std::map<std::string, std::string>{} : it->second;
}

void ScriptedServer::State::Serve(const httplib::Request& request, httplib::Response& response) {
    ScriptedAnswer answer;
    bool scripted = false;
    {
        std::unique_lock lock(mutex);
        ++total;
        ++counts[request.path];
        auto& query = last_query[request.path];
        // Drops the parameters of the previous request; a name repeated within one request keeps
        // its last value.
        query.clear();
        for (const auto& [name, value] : request.params) query[name] = value;
        if (auto it = scripts.find(request.path); it != scripts.end() && !it->second.empty()) {
            scripted = true;
            // Copied rather than moved because the last answer stays in the queue: a script of A,
            // B answers A, B, B and so on.
            answer = it->second.front();
            if (it->second.size() > 1) it->second.pop_front();
        }
        if (scripted && answer.delay_ms > 0) {
            // The wait releases the mutex, so other requests and the counters carry on meanwhile.
            // This request is already counted, so a test can see it arrive before it is answered.
            stopping_changed.wait_for(lock, std::chrono::milliseconds(answer.delay_ms),
                                      [this] { return stopping; });
        }
    }
    if (!scripted) {
        response.status = 404;
        return;
    }
    response.status = answer.status;
    if (!answer.chunked) {
        response.set_content(answer.body, answer.content_type);
        return;
    }
    // The provider runs after Serve has returned, so the body is kept alive by a shared pointer.
    auto body = std::make_shared<std::string>(std::move(answer.body));
    response.set_chunked_content_provider(
        answer.content_type, [body](std::size_t offset, httplib::DataSink& sink) {
            constexpr std::size_t kChunkBytes = 16 * 1024;
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            // A body of 40000 bytes goes out as 16384, 16384 and 7232, and the call at offset
            // 40000 ends the stream.
            return sink.write(body->data() + offset, std::min(kChunkBytes, body->size() - offset));
        });
}

}  // namespace wobble::test
