// One gold save as the wallet makes it (a set, then Flush) on stores of 10, 100 and 1,000 keys: the SQLite
// store beside rewriting the whole file with fsync, the way Android's SharedPreferences saves its XML;
// and the tail of a frame's save with checkpoints inside commits beside checkpoints on the store's thread.
// Wall time, as the cost is waiting for the disk. The XML side syncs every save, as the store does with
// Sync::EveryWrite; with Sync::Periodic a save is durable against a killed app and reaches storage later.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGoldKey = "GoldManager.gold";

std::string FreshDir(const std::string& label) {
    const fs::path dir = fs::path("/tmp") / ("wobble-bench-" + label + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// The other keys look like the game's: one int per upgrade level.
std::string OtherKey(int i) {
    return "UpgradeManager.level." + std::to_string(i);
}

void BM_GoldWrite_Sqlite(benchmark::State& state, wobble::SqlitePreferencesStore::Sync sync) {
    const int keys = static_cast<int>(state.range(0));
    const std::string dir = FreshDir("sqlite");
    {
        std::string error;
        auto store = wobble::SqlitePreferencesStore::Open(dir, &error, sync);
        if (!store) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int i = 0; i < keys - 1; ++i) store->SetInt(OtherKey(i), i);
        double gold = 1234567.25;
        store->SetString(kGoldKey, wobble::DoubleToRoundTrip(gold));
        for (auto _ : state) {
            gold += 12.5;
            store->SetString(kGoldKey, wobble::DoubleToRoundTrip(gold));
            store->Flush();
        }
        if (store->UnsavedFailures() > 0) state.SkipWithError("writes failed");
    }
    fs::remove_all(dir);
}

// Each save's own wall time, so the rare save that waits for a checkpoint (one or two fsyncs) shows in
// the tail: SQLite's own checkpoint inside the commit that fills ~100 pages, beside the store's thread.
void BM_GoldWriteTail(benchmark::State& state, wobble::SqlitePreferencesStore::Checkpoints checkpoints) {
    const std::string dir = FreshDir("tail");
    {
        std::string error;
        auto store = wobble::SqlitePreferencesStore::Open(
            dir, &error, wobble::SqlitePreferencesStore::Sync::Periodic, checkpoints);
        if (!store) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int i = 0; i < 99; ++i) store->SetInt(OtherKey(i), i);
        std::vector<double> micros;
        micros.reserve(static_cast<std::size_t>(state.max_iterations));
        double gold = 1234567.25;
        for (auto _ : state) {
            gold += 12.5;
            const std::string text = wobble::DoubleToRoundTrip(gold);
            const auto start = std::chrono::steady_clock::now();
            store->SetString(kGoldKey, text);
            store->Flush();
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            // Saves a few frames apart, so the thread's checkpoints (every 2 s) run among them.
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            state.ResumeTiming();
        }
        std::sort(micros.begin(), micros.end());
        auto at = [&](double q) {
            return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * micros.size()))];
        };
        state.counters["p50_us"] = at(0.5);
        state.counters["p99_us"] = at(0.99);
        state.counters["p999_us"] = at(0.999);
        state.counters["max_us"] = micros.back();
        if (store->UnsavedFailures() > 0) state.SkipWithError("writes failed");
    }
    fs::remove_all(dir);
}

struct XmlEntry {
    bool is_int = false;
    std::string text;
};

void AppendEscaped(std::string* out, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '&':
                *out += "&amp;";
                break;
            case '<':
                *out += "&lt;";
                break;
            case '>':
                *out += "&gt;";
                break;
            case '"':
                *out += "&quot;";
                break;
            default:
                *out += c;
        }
    }
}

std::string Serialize(const std::map<std::string, XmlEntry>& prefs) {
    std::string out = "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n";
    for (const auto& [key, entry] : prefs) {
        out += entry.is_int ? "    <int name=\"" : "    <string name=\"";
        AppendEscaped(&out, key);
        if (entry.is_int) {
            out += "\" value=\"" + entry.text + "\" />\n";
        } else {
            out += "\">";
            AppendEscaped(&out, entry.text);
            out += "</string>\n";
        }
    }
    out += "</map>\n";
    return out;
}

// Temp file, fsync, rename over the old one: a crash leaves either the old or the new file whole.
bool ReplaceFile(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(tmp.c_str(), path.c_str()) == 0;
}

void BM_GoldWrite_XmlRewrite(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    const std::string dir = FreshDir("xml");
    const std::string path = dir + "/prefs.xml";
    std::map<std::string, XmlEntry> prefs;
    for (int i = 0; i < keys - 1; ++i) prefs[OtherKey(i)] = {true, std::to_string(i)};
    double gold = 1234567.25;
    XmlEntry& gold_entry = prefs[kGoldKey];
    gold_entry.text = wobble::DoubleToRoundTrip(gold);
    for (auto _ : state) {
        gold += 12.5;
        gold_entry.text = wobble::DoubleToRoundTrip(gold);
        if (!ReplaceFile(path, Serialize(prefs))) {
            state.SkipWithError("cannot write the XML file");
            break;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(Serialize(prefs).size());
    fs::remove_all(dir);
}

}  // namespace

// The store as the game opens it, and with a storage sync on every set for comparison.
BENCHMARK_CAPTURE(BM_GoldWrite_Sqlite, Periodic, wobble::SqlitePreferencesStore::Sync::Periodic)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GoldWrite_Sqlite, EveryWrite, wobble::SqlitePreferencesStore::Sync::EveryWrite)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
// 5,000 saves a millisecond apart: a minute and a half of play at one save a frame, in five seconds.
BENCHMARK_CAPTURE(BM_GoldWriteTail, InCommit, wobble::SqlitePreferencesStore::Checkpoints::InCommit)
    ->Iterations(5000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GoldWriteTail, Background, wobble::SqlitePreferencesStore::Checkpoints::Background)
    ->Iterations(5000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GoldWrite_XmlRewrite)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
