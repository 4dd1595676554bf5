/*
 * Turns a GameArgs into a command line, runs the game as a child process and reads back the files
 * it left. A GameRun holds only two paths, so repeated plays on one object continue the same save,
 * and each read opens the files again. ServiceProcess starts the service in the same way and
 * learns its address from the line the child prints.
 */
#include "tests/support/GameRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/TestPaths.h"

namespace wobble::test {

const std::string& GameBinary() {
    static const std::string path = std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo";
    return path;
}

// Members are initialised in declaration order, so dir must stay declared before data, whose
// default is built from it.
GameRun::GameRun(const std::string& label, const std::string& data_dir)
    : dir(MakeTempDir(label)), data(data_dir.empty() ? dir + "/data" : data_dir) {}

// Opening the stream truncates an earlier file of that name, so a second run replaces the first
// one's seed or script. The stream is a temporary, closed at the end of its statement, so the text
// is written out before a child is given the path.
std::string GameRun::Write(const std::string& name, const std::string& text) const {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
}

std::vector<std::string> GameRun::CommandLine(const GameArgs& args) const {
    std::vector<std::string> argv = {GameBinary(), "--headless"};
    if (args.fast) argv.push_back("--fast");
    argv.insert(argv.end(), {"--frames", std::to_string(args.frames), "--data-dir", data, "--service-url",
                             args.service_url});
    if (!args.scene.empty()) argv.insert(argv.end(), {"--scene", args.scene});
    if (!args.seed.empty()) argv.insert(argv.end(), {"--seed", Write("seed.json", args.seed)});
    if (!args.script.empty()) argv.insert(argv.end(), {"--script", Write("play.script", args.script)});
    if (!args.sim.empty()) argv.insert(argv.end(), {"--sim", Write("sim.json", args.sim)});
    argv.insert(argv.end(), args.extra.begin(), args.extra.end());
    return argv;
}

int GameRun::Play(const GameArgs& args) const {
    ChildProcess game(CommandLine(args));
    return game.Wait(args.max_wall_sec);
}

std::unique_ptr<SqlitePreferencesStore> GameRun::Store() const {
    std::string error;
    auto store = SqlitePreferencesStore::Open(data, &error);
    EXPECT_TRUE(store) << data << ": " << error;
    return store;
}

std::string GameRun::DataFile(const std::string& name) const {
    return ReadFile(data + "/" + name);
}

std::vector<std::string> GameRun::EventNames() const {
    std::vector<std::string> out;
    std::istringstream in(Analytics());
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("\"name\":\"");
        if (at == std::string::npos) continue;
        // The pattern is 8 characters long. In {"name":"quit"} it is found at 1, so the name
        // starts at 9, the closing quote is at 13 and 4 characters are taken.
        const auto from = at + 8;
        out.push_back(line.substr(from, line.find('"', from) - from));
    }
    return out;
}

int GameRun::CountEvent(const std::string& name) const {
    int n = 0;
    for (const auto& e : EventNames()) n += e == name;
    return n;
}

namespace {
// Port 0 lets the system pick a free port, so services running side by side do not collide.
std::vector<std::string> ServiceCommand(const std::vector<std::string>& flags) {
    std::vector<std::string> argv = {std::string(WOBBLE_BINARY_DIR) + "/service/wobble-service", "--port",
                                     "0"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    return argv;
}
}  // namespace

ServiceProcess::ServiceProcess(const std::vector<std::string>& flags) : process_(ServiceCommand(flags)) {
    const std::string prefix = "wobble-service listening on ";
    const std::string line = process_.WaitForLine(prefix, 20);
    if (!line.empty()) url_ = line.substr(prefix.size());
}

}  // namespace wobble::test
