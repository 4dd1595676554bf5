#pragma once
// Plays the game binary headless on a data folder of its own, as a player would: a seed, a script, a
// scenario, screenshots; then reads back what the run left (the store, analytics.jsonl, wobble.log).
#include <memory>
#include <string>
#include <vector>

#include "platform/SqlitePreferencesStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble::test {

// The path of the game binary in this build.
const std::string& GameBinary();
// A service URL where nothing listens: the run stays offline.
inline constexpr const char* kOfflineUrl = "http://127.0.0.1:9";

struct GameArgs {
    int frames = 60;
    std::string scene{};   // --scene, none when empty
    std::string seed{};    // JSON for --seed, none when empty
    std::string script{};  // --script text, none when empty
    std::string sim{};  // --sim JSON, none when empty (a headless run that should reach a store passes "{}")
    std::string service_url = kOfflineUrl;
    bool fast = true;                  // frames back to back rather than real time
    std::vector<std::string> extra{};  // further flags, e.g. --clock-offset, --screenshot
    double max_wall_sec = 120;
};

class GameRun {
public:
    // A new folder named after label; the data folder is dir + "/data" unless data_dir is given.
    explicit GameRun(const std::string& label, const std::string& data_dir = "");

    // The command line Play uses (its files written); for a run the caller starts and watches itself.
    std::vector<std::string> CommandLine(const GameArgs& args) const;
    // One run on this folder's save; the exit code (-1 timed out, -2 ended by a signal).
    int Play(const GameArgs& args) const;

    // The save the runs left, opened anew; a test failure and nullptr when it cannot be opened.
    std::unique_ptr<SqlitePreferencesStore> Store() const;
    std::string Analytics() const { return DataFile("analytics.jsonl"); }
    std::string Log() const { return DataFile("wobble.log"); }
    std::string DataFile(const std::string& name) const;
    // The analytics event names in the order they were logged.
    std::vector<std::string> EventNames() const;
    // How many analytics events have exactly this name.
    int CountEvent(const std::string& name) const;

    std::string dir, data;

private:
    // A file of the run folder with this text; its path.
    std::string Write(const std::string& name, const std::string& text) const;
};

// wobble-service started as a child on a free loopback port with these extra flags.
class ServiceProcess {
public:
    explicit ServiceProcess(const std::vector<std::string>& flags = {});
    // "http://127.0.0.1:PORT", or "" when the service did not come up.
    const std::string& Url() const { return url_; }

private:
    ChildProcess process_;
    std::string url_;
};

}  // namespace wobble::test
