// One gold save as the wallet makes it (a set, then Flush) on stores of 10, 100 and 1,000 keys: the SQLite
// store beside rewriting the whole file with fsync, the way Android's SharedPreferences saves its XML.
// Wall time, as the cost is waiting for the disk. The XML side syncs every save, as the store does with
// Sync::EveryWrite; with Sync::Periodic a save is durable against a killed app and reaches storage later.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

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
BENCHMARK(BM_GoldWrite_XmlRewrite)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
