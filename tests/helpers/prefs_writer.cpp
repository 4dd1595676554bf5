// prefs_writer DIR: opens the store in DIR, prints "ready", then writes round after round and prints each
// round's index once all its sets have returned. The crash test kills it with SIGKILL at a random moment.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/SqlitePreferencesStore.h"

namespace {

// write(2) rather than stdio: the line must be in the pipe as soon as it is reported, not in a buffer
// that dies with the process.
bool Report(const std::string& line) {
    const std::string text = line + "\n";
    return ::write(STDOUT_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_writer DATA_DIR\n");
        return 2;
    }
    std::string error;
    auto store = wobble::SqlitePreferencesStore::Open(argv[1], &error);
    if (!store) {
        std::fprintf(stderr, "prefs_writer: %s\n", error.c_str());
        return 1;
    }
    if (!Report("ready")) return 1;
    // Bounded in case the parent never kills it; a closed pipe also stops it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
        store->SetInt("k" + std::to_string(i % 50), i);
        store->SetString("s", std::to_string(i));
        store->SetFloat("f", static_cast<float>(i));
        if (!Report(std::to_string(i))) return 1;
    }
    return 0;
}
