/*
 * Checks the SQLite-backed preferences store against real files in temporary folders: values and
 * deletes across a reopen, damaged or unwritable files, batches, a full disk and a writer process
 * killed while it writes. The usual path is to change values through one store, close it by
 * destroying it, open the same folder again and compare. Some helpers go round the store, patching
 * bytes, running SQL or reading the main database file, to reach or observe states that its own
 * methods do not offer.
 */
#include "platform/SqlitePreferencesStore.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/TextNumbers.h"
#include "tests/support/TestPaths.h"

extern char** environ;

namespace wobble {
namespace {

namespace fs = std::filesystem;
using Value = SqlitePreferencesStore::Value;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the caller goes on.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Names in `dir` of files moved aside as unusable.
std::vector<std::string> MovedAside(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".corrupt-") != std::string::npos) names.push_back(name);
    }
    // Directory order is not fixed. Sorting also puts a moved database ahead of its companions,
    // because its name is a prefix of theirs with "-shm" and "-wal" added, and the damage test
    // relies on that when it takes the first entry.
    std::sort(names.begin(), names.end());
    return names;
}

class SqlitePrefs : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        Log::Open(log_path_);
    }
    void TearDown() override {
        Log::Close();
        Log::SetQuiet(false);
        if (HasFailure()) return;  // kept to look at
        fs::remove_all(dir_);
        fs::remove_all(fs::path(log_path_).parent_path());
    }

    std::unique_ptr<SqlitePreferencesStore> Open() {
        std::string error;
        auto store = SqlitePreferencesStore::Open(dir_, &error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    std::string File() const { return dir_ + "/" + SqlitePreferencesStore::kFileName; }
    std::unique_ptr<SqlitePreferencesStore> Open_(const std::string& dir) {
        std::string error;
        auto store = SqlitePreferencesStore::Open(dir, &error);
        EXPECT_TRUE(store) << error;
        return store;
    }

    const std::string dir_ = test::MakeTempDir("sqlite-prefs");
    // The log gets a folder apart from dir_, so it cannot mix with the store's files, and tests
    // can search it for the messages they expect.
    const std::string log_path_ = test::MakeTempDir("sqlite-prefs-log") + "/wobble.log";
};

// The stored value reads back bit for bit as its own kind and as the fallback under the other two.
void ExpectHolds(const SqlitePreferencesStore& store, const std::string& key, const Value& want) {
    SCOPED_TRACE("key " + key);
    EXPECT_TRUE(store.HasKey(key));
    // None of these three fallbacks occurs among the tested values, so getting one back means the
    // store really answered with the default.
    const int int_fallback = -7;
    const float float_fallback = 2.5f;
    const std::string string_fallback = "fallback";
    if (const int* i = std::get_if<int>(&want)) {
        EXPECT_EQ(store.GetInt(key, int_fallback), *i);
    } else {
        EXPECT_EQ(store.GetInt(key, int_fallback), int_fallback);
    }
    if (const float* f = std::get_if<float>(&want)) {
        const float got = store.GetFloat(key, float_fallback);
        // NaN is unequal even to itself, so only its being NaN is checked, not its bits.
        if (std::isnan(*f)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            // Comparing bits tells -0.0f from 0.0f, which == would treat as equal.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(*f))
                << got << " vs " << *f;
        }
    } else {
        EXPECT_EQ(store.GetFloat(key, float_fallback), float_fallback);
    }
    if (const std::string* s = std::get_if<std::string>(&want)) {
        EXPECT_EQ(store.GetString(key, string_fallback), *s);
    } else {
        EXPECT_EQ(store.GetString(key, string_fallback), string_fallback);
    }
}

TEST_F(SqlitePrefs, ValuesOfEachKindSurviveReopenAndReadOnlyAsTheirKind) {
    const std::vector<std::pair<std::string, Value>> cases = {
        {"int.zero", 0},
        {"int.min", INT_MIN},
        {"int.max", INT_MAX},
        {"float.tenth", 0.1f},
        {"float.negative_zero", -0.0f},
        {"float.max", FLT_MAX},
        {"float.denormal", std::numeric_limits<float>::denorm_min()},
        {"float.infinity", -std::numeric_limits<float>::infinity()},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"string.empty", std::string()},
        {"string.utf8", std::string("K\xC3\xA4nguru \xF0\x9F\xA6\x98")},
        {"string.embedded_nul", std::string("a\0b", 3)},
        {"string.long", std::string(100000, 'x')},
        {std::string("key with \xE2\x80\x9Cquotes\xE2\x80\x9D and 'ticks'"), 3},
        {"kind.changed", std::string("was an int")},
    };
    {
        auto store = Open();
        ASSERT_TRUE(store);
        // This key is an int first and becomes a string in the loop below, so the later set must
        // replace the kind as well as the value.
        store->SetInt("kind.changed", 5);
        for (const auto& [key, value] : cases) {
            std::visit(
                [&, &key = key](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // The branches need if constexpr because the lambda is compiled for each type
                    // in the variant, and a plain if would also have to compile SetInt with a
                    // string.
                    if constexpr (std::is_same_v<T, int>) store->SetInt(key, v);
                    if constexpr (std::is_same_v<T, float>) store->SetFloat(key, v);
                    if constexpr (std::is_same_v<T, std::string>) store->SetString(key, v);
                },
                value);
        }
        // Reads come from memory, so they must already agree before the file is read back.
        for (const auto& [key, value] : cases) ExpectHolds(*store, key, value);
    }
    // The first store was destroyed at the end of the block above, so these values come from the
    // file.
    auto store = Open();
    ASSERT_TRUE(store);
    for (const auto& [key, value] : cases) ExpectHolds(*store, key, value);
    EXPECT_FALSE(store->HasKey("never.written"));
    EXPECT_EQ(store->GetInt("never.written", 9), 9);
    EXPECT_TRUE(MovedAside(dir_).empty());
}

TEST_F(SqlitePrefs, DeletesPersistAcrossReopen) {
    {
        auto store = Open();
        ASSERT_TRUE(store);
        store->SetInt("a", 1);
        store->SetString("b", "two");
        store->SetFloat("c", 3.0f);
        store->DeleteKey("b");
        store->DeleteKey("missing");
        EXPECT_FALSE(store->HasKey("b"));
    }
    {
        auto store = Open();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("a"), 1);
        EXPECT_FALSE(store->HasKey("b"));
        EXPECT_EQ(store->GetFloat("c"), 3.0f);
        // The wipe must take the keys loaded from the file, while the set that follows it must
        // survive the next open.
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("a"));
        store->SetString("after", "kept");
    }
    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->HasKey("c"));
    EXPECT_EQ(store->GetString("after"), "kept");
}

// Replaces every `from` in the file with `to` of the same length, keeping it a well-formed database.
void Patch(const std::string& path, const std::string& from, const std::string& to) {
    // SQLite finds its data by byte offsets and stored lengths, so text of another length would
    // shift what follows and break more than the test intends.
    ASSERT_EQ(from.size(), to.size());
    std::string bytes = ReadBytes(path);
    int hits = 0;
    // The search goes on behind the replacement, so it ends even if the new text contains the old.
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
        ++hits;
    }
    // Without a hit the file would stay good, and the test would no longer be about damage.
    ASSERT_GT(hits, 0) << "no \"" << from << "\" in " << path;
    WriteBytes(path, bytes);
}

// A real store file holding a few values, closed so its WAL is folded into it.
void MakeGoodFile(const std::string& dir) {
    std::string error;
    auto store = SqlitePreferencesStore::Open(dir, &error);
    ASSERT_TRUE(store) << error;
    store->SetString("k", "v");
    // Each key holds its own number, n7 holding 7 for example, which lets later tests tell which
    // rows were read.
    for (int i = 0; i < 40; ++i) store->SetInt("n" + std::to_string(i), i);
}

// One way to spoil a store file. The function gets the folder and the database path and must leave
// a file at that path, while the name becomes the last part of the test's name.
struct Damage {
    const char* name;
    std::function<void(const std::string& dir, const std::string& file)> make;
};

// GoogleTest finds this overload by argument type and prints the name for a parameter instead of
// its raw bytes.
void PrintTo(const Damage& damage, std::ostream* os) {
    *os << damage.name;
}

class SqlitePrefsDamage : public SqlitePrefs, public ::testing::WithParamInterface<Damage> {};

TEST_P(SqlitePrefsDamage, FileIsMovedAsideUnchangedAndAFreshStoreWorks) {
    GetParam().make(dir_, File());
    // A failed ASSERT inside the damage function leaves only that function, so the test has to
    // stop itself here.
    ASSERT_FALSE(HasFatalFailure());
    // The copies are taken after the damage and before the store sees the files, to show later
    // that moving them changed no byte.
    const std::string original = ReadBytes(File());
    const bool had_wal = fs::exists(File() + "-wal");
    const std::string original_wal = had_wal ? ReadBytes(File() + "-wal") : "";
    {
        auto store = Open();
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->HasKey("k"));
        store->SetInt("fresh", 1);
    }
    // The checks may leave an empty -wal/-shm beside the file; they move with it.
    const auto moved = MovedAside(dir_);
    ASSERT_FALSE(moved.empty());
    for (const auto& name : moved) {
        EXPECT_TRUE(name == moved[0] || name == moved[0] + "-wal" || name == moved[0] + "-shm") << name;
    }
    EXPECT_EQ(ReadBytes(dir_ + "/" + moved[0]), original);
    if (had_wal) {
        EXPECT_EQ(ReadBytes(dir_ + "/" + moved[0] + "-wal"), original_wal);
    }
    const std::string log = ReadBytes(log_path_);
    EXPECT_NE(log.find("[error] prefs: "), std::string::npos) << log;
    EXPECT_NE(log.find("moved aside to " + dir_ + "/" + moved[0]), std::string::npos) << log;

    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("fresh"), 1);
    // The second open must accept the fresh file, so the list of moved files has not grown.
    EXPECT_EQ(MovedAside(dir_), moved);
}

INSTANTIATE_TEST_SUITE_P(
    Unusable, SqlitePrefsDamage,
    ::testing::Values(Damage{"Garbage",
                             [](const std::string&, const std::string& file) {
                                 // The pattern is fixed, so each run sees the same bytes: 7, 138,
                                 // 13 and so on. An SQLite database begins with a readable header
                                 // text, so this cannot pass for one.
                                 std::string bytes;
                                 for (int i = 0; i < 5000; ++i)
                                     bytes += static_cast<char>((i * 131 + 7) % 256);
                                 WriteBytes(file, bytes);
                                 WriteBytes(file + "-wal", "stale log that must not be overwritten");
                             }},
                      Damage{"OtherColumns",
                             [](const std::string& dir, const std::string& file) {
                                 MakeGoodFile(dir);
                                 // Both texts are equally long, so the database stays readable and
                                 // only the declared type in its schema differs.
                                 Patch(file, "kind TEXT NOT NULL", "kind BLOB NOT NULL");
                             }},
                      Damage{"NoPrefsTable",
                             [](const std::string& dir, const std::string& file) {
                                 MakeGoodFile(dir);
                                 Patch(file, "prefs", "other");
                             }},
                      // Page 3 is the key index: only an integrity check reads it before a write goes wrong.
                      Damage{"DamagedIndex",
                             [](const std::string& dir, const std::string& file) {
                                 MakeGoodFile(dir);
                                 std::string bytes = ReadBytes(file);
                                 ASSERT_GE(bytes.size(), 3 * 4096u);
                                 // Pages count from 1 and are taken as 4096 bytes, so page 3
                                 // starts at byte 8192. Overwriting its first 64 bytes ruins the
                                 // page header and leaves the pages before it intact.
                                 bytes.replace(2 * 4096, 64, std::string(64, '\x5a'));
                                 WriteBytes(file, bytes);
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

// Makes every write that grows a file fail, as a full disk does, while it lives.
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &old_limit_);
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write returns an error that the store can handle.
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit none = old_limit_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        none.rlim_cur = 0;
        // The limit holds for the whole process, so it also reaches writes made by other threads
        // and to the log while this object lives.
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() {
        // The limit goes back before the signal handler. The other way round, a write on another
        // thread in between could kill the process.
        setrlimit(RLIMIT_FSIZE, &old_limit_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_limit_{};
    void (*old_handler_)(int) = SIG_DFL;
};

// A row of a kind the store does not know, or a value its kind cannot hold, costs that key only.
TEST_F(SqlitePrefs, BadRowsReadAsTheirDefaultAndTheRestLoads) {
    MakeGoodFile(dir_);
    ASSERT_FALSE(HasFatalFailure());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
        // Each statement breaks a row differently: an unknown kind, text under an int, 5000000000
        // where an int ends at 2147483647, 1e300 where a float ends near 3.4e38, and a key that is
        // a blob instead of text.
        const char* breaks =
            "UPDATE prefs SET kind = 'strong' WHERE key = 'k';"
            "UPDATE prefs SET value = 'seven' WHERE key = 'n7';"
            "UPDATE prefs SET value = 5000000000 WHERE key = 'n8';"
            "UPDATE prefs SET kind = 'float', value = 1e300 WHERE key = 'n9';"
            "INSERT INTO prefs VALUES(x'00ff', 'int', 1);";
        EXPECT_EQ(sqlite3_exec(db, breaks, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_TRUE(MovedAside(dir_).empty());
    const std::string log = ReadBytes(log_path_);
    for (const char* key : {"k", "n7", "n8", "n9"}) {
        EXPECT_FALSE(store->HasKey(key)) << key;
        EXPECT_NE(log.find(std::string("key \"") + key + "\""), std::string::npos) << key << "\n" << log;
    }
    // The row with the blob key has no name to report, so it is looked for by another message.
    EXPECT_NE(log.find("without a text key"), std::string::npos) << log;
    EXPECT_EQ(store->GetInt("n6", -1), 6);
    EXPECT_EQ(store->GetInt("n39", -1), 39);
    // The next set of a key replaces its bad row.
    store->SetString("k", "again");
    store->SetInt("n7", 70);
    store.reset();
    store = Open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("k"), "again");
    EXPECT_EQ(store->GetInt("n7"), 70);
    // Nobody has set n8 again, so its bad row must still read as missing after the reopen.
    EXPECT_FALSE(store->HasKey("n8"));
}

// Runs `check` where files the test made are not writable: as "nobody" in a child process when the
// tests run as root (root writes anywhere), else here. Answers what went wrong, "" when nothing did.
std::string WithoutWriteRights(const std::function<std::string()>& check) {
    if (::geteuid() != 0) return check();
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The group has to change first, because after giving up the root user the process may no
        // longer change its group.
        std::string result = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? check() : "cannot become nobody";
        if (result.empty()) result = "ok";
        const ssize_t written = ::write(fds[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string result;
    char chunk[512];
    // The loop ends when the child closes its end of the pipe, which works only because this
    // process closed its own write end above. Reading comes before waiting, so a long answer
    // cannot fill the pipe and leave both sides stuck.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
        result.append(chunk, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal may have sent only part of its answer, so this is reported as a
    // failure whatever was read.
    if (!WIFEXITED(status)) return "the child died: " + result;
    return result == "ok" ? "" : result;
}

// An intact save that cannot be written is a permission problem, not damage: it stays where it is,
// the game gets what it holds, and changes live in memory only.
TEST_F(SqlitePrefs, AnIntactSaveThatCannotBeWrittenIsPlayedFromMemoryAndLeftInPlace) {
    struct Case {
        const char* name;
        fs::perms file;
        fs::perms folder;
    } cases[] = {
        {"read-only file", fs::perms(0444), fs::perms(0777)},
        // The file could be written, but the -wal beside it cannot be created.
        {"folder without write rights", fs::perms(0666), fs::perms(0555)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string parent = test::MakeTempDir("sqlite-prefs-ro");
        // In a URI "?" starts the query, "#" starts the fragment and "%41" stands for "A", so an
        // unescaped path would lead to another file.
        const std::string dir = parent + "/save ?#%41";  // read through a URI: nothing in it may escape
        MakeGoodFile(dir);
        ASSERT_FALSE(HasFatalFailure());
        const std::string file = dir + "/" + SqlitePreferencesStore::kFileName;
        const std::string original = ReadBytes(file);
        fs::permissions(file, c.file);
        fs::permissions(dir, c.folder);
        // The check may run in a forked child, where a failed EXPECT would not reach this process,
        // so problems come back as text.
        const std::string failure = WithoutWriteRights([&]() -> std::string {
            std::string error;
            auto store = SqlitePreferencesStore::Open(dir, &error);
            if (!store) return "no store: " + error;
            if (store->SaveProblem().empty()) return "no save problem reported";
            if (store->GetString("k") != "v" || store->GetInt("n7") != 7) return "the values were not read";
            store->SetInt("n7", 99);
            store->DeleteKey("n8");
            {
                // A batch must also succeed when there is only memory to commit to, or game code
                // that tests Commit would see a failure on a read-only save.
                PreferencesStore::Batch batch(*store);
                store->SetString("k", "w");
                if (!batch.Commit()) return "a batch failed in memory";
            }
            store->Flush();
            if (store->GetInt("n7") != 99 || store->HasKey("n8") || store->GetString("k") != "w")
                return "changes did not reach memory";
            return "";
        });
        // Write rights return before the checks below, since the store is opened normally again
        // and the folder has to be deleted.
        fs::permissions(dir, fs::perms(0755));
        fs::permissions(file, fs::perms(0644));
        EXPECT_EQ(failure, "");
        EXPECT_TRUE(MovedAside(dir).empty());
        EXPECT_EQ(ReadBytes(file), original);
        EXPECT_NE(ReadBytes(log_path_).find("cannot be written"), std::string::npos) << ReadBytes(log_path_);
        auto store = Open_(dir);
        ASSERT_TRUE(store);
        // With the rights back, the old values show: the changes to n7 and k lived only in the
        // earlier store's memory.
        EXPECT_EQ(store->GetInt("n7"), 7);
        EXPECT_EQ(store->GetString("k"), "v");
        store.reset();
        fs::remove_all(parent);
    }
}

TEST_F(SqlitePrefs, ABatchIsSavedWholeOrNotAtAllAndReadsWaitForItsCommit) {
    auto store = Open();
    ASSERT_TRUE(store);
    store->SetString("gold", "100");
    store->SetString("levels", "ball1=1");
    {
        PreferencesStore::Batch batch(*store);
        store->SetString("gold", "90");
        store->SetString("levels", "ball1=2");
        store->DeleteKey("never");
        {
            PreferencesStore::Batch inner(*store);  // joins the outer one
            store->SetInt("keys", 1);
            EXPECT_TRUE(inner.Commit());
        }
        // The inner Commit answered true, but its set belongs to the outer batch and stays
        // invisible until that one commits.
        EXPECT_EQ(store->GetString("gold"), "100");
        EXPECT_FALSE(store->HasKey("keys"));
        // The disk fills up only now, after the sets, so the failure falls on the commit itself.
        FullDisk full;
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(store->GetString("gold"), "100");
    EXPECT_EQ(store->GetString("levels"), "ball1=1");
    EXPECT_FALSE(store->HasKey("keys"));
    EXPECT_EQ(store->UnsavedFailures(), 0u);  // nothing the game sees is missing from the file
    {
        PreferencesStore::Batch batch(*store);
        store->SetString("gold", "80");
        store->SetString("levels", "ball1=3");
        EXPECT_TRUE(batch.Commit());
    }
    {
        // This batch goes out of scope without Commit, which must throw its set away.
        PreferencesStore::Batch dropped(*store);
        store->SetString("gold", "0");
    }
    EXPECT_EQ(store->GetString("gold"), "80");
    store.reset();
    store = Open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("gold"), "80");
    EXPECT_EQ(store->GetString("levels"), "ball1=3");
}

// A full reset that keeps a few values: the wipe and the values written back after it are one save.
TEST_F(SqlitePrefs, ADeleteAllInABatchIsSavedWithTheSetsAfterItOrNotAtAll) {
    auto store = Open();
    ASSERT_TRUE(store);
    store->SetString("gold", "100");
    store->SetInt("owned", 1);
    auto reset = [&] {
        PreferencesStore::Batch batch(*store);
        // This set comes before the wipe in the same batch, so it must vanish with the older keys.
        // The order of operations within a batch counts.
        store->SetString("dropped", "by the wipe after it");
        store->DeleteAll();
        EXPECT_EQ(store->GetString("gold"), "100");  // reads wait for the commit
        // The store already holds this same value. A batch that skipped unchanged values, or ran
        // the wipe last, would lose the key.
        store->SetInt("owned", 1);
        return batch.Commit();
    };
    {
        FullDisk full;
        EXPECT_FALSE(reset());
    }
    EXPECT_EQ(store->GetString("gold"), "100");
    EXPECT_FALSE(store->HasKey("dropped"));
    EXPECT_EQ(store->UnsavedFailures(), 0u);
    EXPECT_TRUE(reset());
    EXPECT_FALSE(store->HasKey("gold"));
    EXPECT_FALSE(store->HasKey("dropped"));
    EXPECT_EQ(store->GetInt("owned"), 1);
    store.reset();
    store = Open();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->HasKey("gold"));
    EXPECT_FALSE(store->HasKey("dropped"));
    EXPECT_EQ(store->GetInt("owned"), 1);
}

// The value of `key` in the database file itself, leaving out whatever still waits in its -wal.
std::optional<std::string> InMainFile(const std::string& file, const std::string& key) {
    sqlite3* raw = nullptr;
    // With immutable=1 SQLite takes the file as unchanging and uses neither locks nor the WAL, so
    // only what has reached the main file is seen.
    const std::string uri = "file:" + file + "?immutable=1";
    const int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // SQLite can hand out a handle even when opening fails, and it still has to be closed, so
    // ownership is taken before the result is checked.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    if (rc != SQLITE_OK) return std::nullopt;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr) != SQLITE_OK)
        return std::nullopt;
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::optional<std::string> value;
    // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied into
    // the string first.
    if (sqlite3_step(stmt) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return value;
}

// The store's thread, not the close, folds the WAL into the file: otherwise the WAL grows with every save
// of a session and nothing reaches storage until the game quits.
TEST_F(SqlitePrefs, TheCheckpointThreadFoldsWritesIntoTheFileWhileTheStoreIsOpen) {
    auto store = Open();
    ASSERT_TRUE(store);
    for (int i = 0; i < 20; ++i) store->SetString("gold", std::to_string(i));
    store->Flush();
    // Three sync intervals are the longest wait; the loop ends as soon as the value appears. A
    // read that fails during a checkpoint gives no value and is simply tried again.
    const auto give_up = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(3 * SqlitePreferencesStore::kSyncIntervalMs);
    std::optional<std::string> in_file;
    while ((in_file = InMainFile(File(), "gold")) != std::optional<std::string>("19") &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(in_file, std::optional<std::string>("19"));
}

TEST_F(SqlitePrefs, OpenFailsWithAReasonWhenTheFolderCannotHoldAFile) {
    // A path below a plain file cannot be created even by root, so this fails the same way whoever
    // runs the tests.
    WriteBytes(dir_ + "/plain-file", "x");
    std::string error;
    auto store = SqlitePreferencesStore::Open(dir_ + "/plain-file/data", &error);
    EXPECT_FALSE(store);
    EXPECT_NE(error.find("plain-file"), std::string::npos) << error;
}

TEST_F(SqlitePrefs, FailedWritesKeepTheGameGoingAndAreSavedByALaterFlush) {
    auto store = Open();
    ASSERT_TRUE(store);
    store->SetInt("gold", 1);
    store->SetInt("gone", 1);
    {
        FullDisk full;
        store->SetInt("gold", 2);
        store->SetString("name", "roo");
        store->DeleteKey("gone");
        store->Flush();  // the disk is still full: nothing changes
    }
    // Only the presence of failures is checked, not their number, which depends on how the store
    // counts the sets, the delete and the flush.
    EXPECT_GT(store->UnsavedFailures(), 0u);
    EXPECT_EQ(store->GetInt("gold"), 2);
    EXPECT_EQ(store->GetString("name"), "roo");
    EXPECT_FALSE(store->HasKey("gone"));
    // The disk has room again, so this flush must save the two sets and also the delete, which
    // left no value behind in memory.
    store->Flush();
    EXPECT_EQ(store->UnsavedFailures(), 0u);
    store.reset();

    store = Open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("gold"), 2);
    EXPECT_EQ(store->GetString("name"), "roo");
    EXPECT_FALSE(store->HasKey("gone"));
}

// prefs_writer with its stdout on a pipe; killed and reaped when it goes out of scope.
class WriterProcess {
public:
    WriterProcess(const std::string& exe, const std::string& dir) {
        int fds[2];
        // Close-on-exec keeps both original ends out of the spawned program. The duplicate made as
        // its stdout does not inherit the flag and stays open.
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        // The argument list needs writable character pointers, so the strings are copied into
        // locals that live until the spawn has returned.
        std::string arg0 = exe, arg1 = dir;
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        // posix_spawn returns an error number and may leave the pid unspecified on failure, so it
        // is set to -1, which Started and Kill read as no process.
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The write end was closed just above, so the child's stdout is the one this class leaves
        // open, and reads reach end of file once the child is dead.
        read_fd_ = fds[0];
    }
    ~WriterProcess() {
        Kill();
        if (read_fd_ >= 0) ::close(read_fd_);
    }

    bool Started() const { return pid_ > 0; }

    // The next whole line, or nothing if none came within the time or the pipe closed.
    std::optional<std::string> ReadLine(int timeout_ms) {
        // The deadline covers the whole call, so a line that trickles in piece by piece cannot
        // extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            // Buffered lines are served before the time is looked at, so ReadLine(0) still returns
            // them. KillAndLastReported depends on this.
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{read_fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            if (!ReadSome()) return std::nullopt;
        }
    }

    // Kills it, then reads what it had reported: every line in the pipe was written after its sets returned.
    int KillAndLastReported() {
        Kill();
        // The dead writer can add nothing more, so this empties the pipe and stops at end of file.
        while (ReadSome()) {
        }
        // The result stays -1 if no whole number line was reported. A last piece without its
        // newline stays in the buffer and is not counted.
        int last = -1;
        for (auto line = ReadLine(0); line; line = ReadLine(0)) {
            auto index = ParseInt(*line);
            EXPECT_TRUE(index) << "unexpected line \"" << *line << "\"";
            if (index) {
                EXPECT_GT(*index, last);
                last = *index;
            }
        }
        return last;
    }

private:
    bool ReadSome() {
        char chunk[4096];
        const ssize_t n = ::read(read_fd_, chunk, sizeof chunk);
        // End of file and a read error both count as no more data.
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    // Waiting for the killed process makes sure it is gone before its files are opened again.
    // Clearing the pid turns a second call, such as the destructor's, into nothing.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int read_fd_ = -1;
    std::string buffer_;
};

// After a kill: every round the writer reported is on disk, and at most the one in flight went further.
void ExpectWritesUpTo(const SqlitePreferencesStore& store, int last) {
    for (int j = 0; j < 50; ++j) {
        const std::string key = "k" + std::to_string(j);
        const int got = store.GetInt(key, -1);
        if (last >= j) {
            // The right side is the newest round up to last that belongs to this key. With last
            // 120 and j 30 it is 120 - 90 % 50 = 80, and 80 % 50 is 30 again.
            EXPECT_GE(got, last - (last - j) % 50) << key;
        } else if (store.HasKey(key)) {
            // No reported round had reached this key, so if it exists, only the round in flight
            // can have written it. With last 3, k4 may hold 4 and nothing else.
            EXPECT_EQ(got, last + 1) << key;
        }
        if (got >= 0) {
            EXPECT_LE(got, last + 1) << key;
            // A round writes the key of its number modulo 50, so any other remainder means a value
            // ended up under the wrong key.
            EXPECT_EQ(got % 50, j) << key;
        }
    }
    // With no round reported, "s" and "f" need not exist yet.
    if (last < 0) return;
    const auto s = ParseInt(store.GetString("s"));
    ASSERT_TRUE(s) << store.GetString("s");
    EXPECT_GE(*s, last);
    EXPECT_LE(*s, last + 1);
    EXPECT_GE(store.GetFloat("f", -1), static_cast<float>(last));
    EXPECT_LE(store.GetFloat("f", -1), static_cast<float>(last + 1));
}

TEST(SqlitePrefsCrash, EveryReturnedWriteSurvivesSigkill) {
    const std::string exe = WOBBLE_BINARY_DIR "/tests/prefs_writer";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    const unsigned seed = std::random_device{}();
    // The seed is new in each run and goes into the failure message, so the same delays can be
    // drawn again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay_ms(2, 100);

    int rounds_with_writes = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string dir = test::MakeTempDir("prefs-crash");
        // This lives outside the block because the writer must be gone before the store opens the
        // folder, while its last reported round is still needed.
        int last = -1;
        {
            WriterProcess writer(exe, dir);
            ASSERT_TRUE(writer.Started());
            // Waiting for "ready" keeps the start of the program out of the random delay, so the
            // kill falls in the time when it writes.
            ASSERT_EQ(writer.ReadLine(10000), std::optional<std::string>("ready"));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(rng)));
            last = writer.KillAndLastReported();
        }
        std::string error;
        auto store = SqlitePreferencesStore::Open(dir, &error);
        ASSERT_TRUE(store) << error;
        EXPECT_TRUE(MovedAside(dir).empty()) << "a killed writer left a file the store rejects";
        ExpectWritesUpTo(*store, last);
        if (last >= 0) ++rounds_with_writes;
        store.reset();
        fs::remove_all(dir);
    }
    // Kills that all land before the first write would prove nothing.
    EXPECT_GE(rounds_with_writes, 10);
}

}  // namespace
}  // namespace wobble
