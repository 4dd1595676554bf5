#pragma once
// A local HTTP server for tests: 127.0.0.1 on a free port, on its own thread, answering each path from a
// script the test sets up, and recording what it was asked.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace wobble::test {

struct ScriptedAnswer {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    // Wait before answering; cut short when the server stops.
    int delay_ms = 0;
    // Sent in chunks without a Content-Length, so the client only learns the size as it reads.
    bool chunked = false;
};

class ScriptedServer {
public:
    // Accepting connections when it returns; throws std::runtime_error if no port could be bound.
    ScriptedServer();
    // Stops at once, cutting pending delays short.
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // The port the server listens on.
    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by path_and_query, which should start with "/".
    std::string Url(std::string_view path_and_query) const;

    // Replaces the path's script: answers go out in order and the last one keeps repeating.
    // A path without a script answers 404.
    void Script(const std::string& path, std::vector<ScriptedAnswer> answers);
    // A script of one answer, repeated for every request.
    void Answer(const std::string& path, ScriptedAnswer answer) { Script(path, {std::move(answer)}); }

    // Requests received for the path so far (the query is not part of the path).
    int RequestCount(const std::string& path) const;
    // Requests received for any path, scripted or not.
    int TotalRequests() const;
    // Query parameters of the latest request to the path; empty before the first one.
    std::map<std::string, std::string> LastQuery(const std::string& path) const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
};

}  // namespace wobble::test
