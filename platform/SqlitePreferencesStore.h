#pragma once
// The save file: preferences in one SQLite database, every set committed before it returns.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>

#include "platform/PreferencesStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace wobble {

// Keeps `prefs.sqlite3` in the data folder: table prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value),
// kind "int" (INTEGER), "float" (REAL; NULL stands for NaN, which SQLite cannot hold) or "string" (TEXT).
// Every set is one autocommitted UPSERT into the WAL before it returns; a Batch is one transaction.
// Reads come from a map loaded at open and never touch the file. Use it from one thread (a thread of its
// own folds the WAL into the file).
class SqlitePreferencesStore : public PreferencesStore {
public:
    using Value = PreferencesStore::Value;

    // The name of the database file inside the data folder.
    static constexpr const char* kFileName = "prefs.sqlite3";

    // How long a returned set may wait in the OS cache before it is pressed onto storage.
    enum class Sync {
        // synchronous=NORMAL: a set that returned survives a killed app, as its commit sits in the
        // kernel's cache. It reaches storage at the next checkpoint (see Checkpoints) or kernel
        // write-back; a power cut before that loses it but never corrupts the file.
        Periodic,
        // synchronous=FULL: every set also waits for storage (one fdatasync, ~100 us on the dev machine).
        EveryWrite,
    };
    // Who folds the WAL back into the file (a checkpoint: one or two fsyncs).
    enum class Checkpoints {
        // A thread of the store's own, at most every kSyncIntervalMs after writes: a set never waits
        // for storage.
        Background,
        // SQLite's own, inside the commit that fills ~100 pages (the reference the benchmark compares).
        InCommit,
    };
    // With Checkpoints::Background, committed sets are pressed onto storage at most this often.
    static constexpr int kSyncIntervalMs = 2000;

    // Opens or creates the store in `data_dir` (created if missing). A file SQLite reports as not a
    // database, damaged (failed integrity check) or with a table that is not ours is renamed with its
    // -wal/-shm files to `prefs.sqlite3.corrupt-<UTC time>`, never deleted, the reason logged, and an
    // empty store created. A row it cannot decode reads as absent (logged with its key). An intact file
    // that cannot be written (read-only, a folder without write rights) stays where it is: the store
    // answers the values read from it and keeps changes in memory only (SaveProblem says why).
    // Returns nullptr with the reason in `error` (may be null) when no store can be had: the folder
    // cannot hold a file, the file is locked or cannot be read, or it cannot be moved aside.
    static std::unique_ptr<SqlitePreferencesStore> Open(const std::string& data_dir, std::string* error,
                                                        Sync sync = Sync::Periodic,
                                                        Checkpoints checkpoints = Checkpoints::Background);

    // Retries unsaved changes once more before closing.
    ~SqlitePreferencesStore() override;

    SqlitePreferencesStore(const SqlitePreferencesStore&) = delete;
    SqlitePreferencesStore& operator=(const SqlitePreferencesStore&) = delete;

    int GetInt(const std::string& key, int fallback = 0) const override;
    float GetFloat(const std::string& key, float fallback = 0.0f) const override;
    std::string GetString(const std::string& key, const std::string& fallback = "") const override;
    // A set that fails on disk (disk full, I/O error) is logged and still changes the value in memory.
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    Kind KindOf(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    // Every write is already committed and the checkpoint thread presses them onto storage, so this
    // only repairs: after a failed write it rewrites the whole table from memory so the file matches
    // what the game sees again. With Checkpoints::InCommit it also checkpoints, at most every
    // kSyncIntervalMs (never with Sync::EveryWrite).
    void Flush() override;
    std::string SaveProblem() const override { return save_problem_; }

    // Writes that failed since the file last matched memory; 0 when everything is on disk.
    std::size_t UnsavedFailures() const { return failed_writes_; }

    // The full path of the database file.
    const std::string& FilePath() const { return path_; }

protected:
    bool CommitChanges(const std::vector<Change>& changes, bool delete_all_first) override;

private:
    struct DbCloser {
        void operator()(sqlite3* db) const;
    };
    struct StmtFinalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
    using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;
    using ValueMap = std::unordered_map<std::string, Value>;
    struct Attempt;

    SqlitePreferencesStore() = default;
    static Attempt TryOpen(const std::string& path, bool existing, Sync sync, Checkpoints checkpoints);
    static Attempt ReadOnly(const std::string& path);

    template <typename T>
    T Get(const std::string& key, const T& fallback) const;
    // Runs one bound statement to completion; answers the SQLite result code.
    int Run(sqlite3_stmt* stmt);
    int Upsert(const std::string& key, const Value& value);
    int Delete(const std::string& key);
    void Saved(const std::string& key, int rc);
    void NoteFailure(const char* what, const std::string& key, int rc);
    bool Resync();
    void StartCheckpointer();
    void StopCheckpointer();
    void CheckpointLoop();

    std::string path_;
    DbPtr db_;  // declared before the statements so they are finalized first
    StmtPtr upsert_;
    StmtPtr delete_one_;
    StmtPtr delete_all_;
    ValueMap values_;
    std::size_t failed_writes_ = 0;
    Sync sync_ = Sync::Periodic;
    Checkpoints checkpoints_ = Checkpoints::Background;
    std::chrono::steady_clock::time_point last_sync_;
    bool sync_failing_ = false;
    // Empty while changes reach the file; otherwise why they stay in memory (db_ is then null).
    std::string save_problem_;

    // The checkpoint thread: its own connection, waking each sync interval, stopped by the destructor.
    std::thread checkpointer_;
    std::mutex checkpoint_mutex_;
    std::condition_variable checkpoint_wake_;
    bool checkpoint_stop_ = false;
    std::atomic<bool> wal_dirty_{false};
    // The thread cannot log (the log is the main thread's); it leaves the last failure's code here.
    std::atomic<int> checkpoint_rc_{0};
};

}  // namespace wobble
