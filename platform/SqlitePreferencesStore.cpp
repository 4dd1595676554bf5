#include "platform/SqlitePreferencesStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/Log.h"

namespace wobble {

namespace {

constexpr const char* kArea = "prefs";
// Long enough to ride out another connection's commit, short enough not to freeze a frame for long.
constexpr int kBusyTimeoutMs = 250;

constexpr const char* kCreateTable = "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

std::string ErrorText(sqlite3* db, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : nullptr;
    return msg && *msg ? msg : sqlite3_errstr(rc);
}

// Busy, locked and out-of-memory say nothing about the file itself, so it must not be moved aside.
bool IsTransient(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
}

// Only SQLite's own verdict on the content makes a file unusable; anything else (read-only, no right to
// create the -wal, I/O errors) is about where it lives, and the file itself may be perfectly fine.
bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

// A path as an SQLite URI: "%", "?" and "#" would otherwise end or escape the file name.
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static const char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            uri += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            uri += c;
        }
    }
    return uri;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

// Renames the file and its -wal/-shm beside it; SQLite would otherwise replay a stale WAL into the new
// file or overwrite it. Answers the new name of the main file, or "" with the reason.
std::string MoveAside(const std::string& path, std::string* reason) {
    const std::string stem = path + ".corrupt-" + UtcStamp();
    std::string target = stem;
    for (int n = 1; Exists(target) || Exists(target + "-wal") || Exists(target + "-shm"); ++n) {
        target = stem + "-" + std::to_string(n);
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string from = path + suffix;
        if (*suffix && !Exists(from)) continue;
        std::error_code ec;
        std::filesystem::rename(from, target + suffix, ec);
        if (ec) {
            *reason = "cannot move " + from + " aside: " + ec.message();
            return "";
        }
    }
    return target;
}

}  // namespace

void SqlitePreferencesStore::DbCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}
void SqlitePreferencesStore::StmtFinalizer::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

struct SqlitePreferencesStore::Attempt {
    // Unwritable: the file could be intact but cannot be written here.
    enum class Outcome { Ok, Unusable, Unwritable, Failed };
    Outcome outcome = Outcome::Failed;
    std::string reason;
    DbPtr db;
    StmtPtr upsert;
    StmtPtr delete_one;
    StmtPtr delete_all;
    ValueMap values;
};

namespace {

// One statement that answers a single text value, e.g. a PRAGMA.
int QueryText(sqlite3* db, const char* sql, std::string* out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        *out = text ? text : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        out->clear();
        rc = SQLITE_OK;
    }
    sqlite3_finalize(raw);
    return rc;
}

struct Column {
    const char* name;
    const char* type;
    int not_null;
    int pk;
};
constexpr Column kColumns[] = {{"key", "TEXT", 0, 1}, {"kind", "TEXT", 1, 0}, {"value", "", 0, 0}};

// Answers SQLITE_OK and sets `matches`, or the error that stopped the check.
int CheckSchema(sqlite3* db, bool* has_table, bool* other_tables, bool* matches) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &raw, nullptr);
    if (rc != SQLITE_OK) return rc;
    *has_table = *other_tables = false;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        (name && std::string(name) == "prefs" ? *has_table : *other_tables) = true;
    }
    sqlite3_finalize(raw);
    if (rc != SQLITE_DONE) return rc;
    *matches = false;
    if (!*has_table) return SQLITE_OK;

    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &raw, nullptr);
    if (rc != SQLITE_OK) return rc;
    std::size_t n = 0;
    bool same = true;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (n >= std::size(kColumns)) {
            same = false;
            ++n;
            continue;
        }
        const Column& want = kColumns[n++];
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(raw, 2));
        same = same && name && type && std::string(name) == want.name && std::string(type) == want.type &&
               sqlite3_column_int(raw, 3) == want.not_null && sqlite3_column_int(raw, 5) == want.pk;
    }
    sqlite3_finalize(raw);
    if (rc != SQLITE_DONE) return rc;
    *matches = same && n == std::size(kColumns);
    return SQLITE_OK;
}

// Decodes every row into `out`. A row it cannot decode reads as absent, so one bad value costs its own key
// and not the save; the next set of that key replaces the row.
int LoadRows(sqlite3* db, std::unordered_map<std::string, SqlitePreferencesStore::Value>* out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &raw, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (sqlite3_column_type(raw, 0) != SQLITE_TEXT) {
            Log::Error(kArea, "skipped a row without a text key");
            continue;
        }
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
        const auto* kind_text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        const std::string kind = kind_text ? kind_text : "";
        const int type = sqlite3_column_type(raw, 2);
        std::string bad;
        if (kind == "int" && type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(raw, 2);
            if (v >= INT_MIN && v <= INT_MAX) {
                (*out)[std::move(key)] = static_cast<int>(v);
            } else {
                bad = "holds an int out of range";
            }
        } else if (kind == "float" && (type == SQLITE_FLOAT || type == SQLITE_NULL)) {
            const double v = type == SQLITE_NULL ? NAN : sqlite3_column_double(raw, 2);
            if (!std::isfinite(v) || std::fabs(v) <= FLT_MAX) {
                (*out)[std::move(key)] = static_cast<float>(v);
            } else {
                bad = "holds a float out of range";
            }
        } else if (kind == "string" && type == SQLITE_TEXT) {
            (*out)[std::move(key)] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(raw, 2)),
                                                 static_cast<std::size_t>(sqlite3_column_bytes(raw, 2)));
        } else {
            bad = "has kind \"" + kind + "\" with a value it cannot hold";
        }
        if (!bad.empty()) Log::Error(kArea, "key \"" + key + "\" " + bad + "; it reads as its default");
    }
    sqlite3_finalize(raw);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The checks every open makes before trusting a file: integrity, then our table. Answers SQLITE_OK, or
// the error with the reason in `why` (SQLITE_CORRUPT when the content is not ours).
int CheckFile(sqlite3* db, bool* has_table, std::string* why) {
    std::string text;
    int rc = QueryText(db, "PRAGMA integrity_check(1)", &text);
    if (rc != SQLITE_OK) {
        *why = ErrorText(db, rc);
        return rc;
    }
    if (text != "ok") {
        std::replace(text.begin(), text.end(), '\n', ' ');  // one log line per event
        *why = "integrity check failed: " + text;
        return SQLITE_CORRUPT;
    }
    bool other_tables = false, matches = false;
    rc = CheckSchema(db, has_table, &other_tables, &matches);
    if (rc != SQLITE_OK) {
        *why = ErrorText(db, rc);
        return rc;
    }
    if (*has_table && !matches) {
        *why = "table prefs has other columns";
        return SQLITE_CORRUPT;
    }
    if (!*has_table && other_tables) {
        *why = "the database has no table prefs";
        return SQLITE_CORRUPT;
    }
    return SQLITE_OK;
}

}  // namespace

// Checks come before switching to WAL so that a foreign file is moved aside exactly as it was found.
SqlitePreferencesStore::Attempt SqlitePreferencesStore::TryOpen(const std::string& path, bool existing,
                                                                Sync sync, Checkpoints checkpoints) {
    using Outcome = Attempt::Outcome;
    Attempt a;
    auto fail = [&](int rc, const std::string& what) {
        if (!existing || IsTransient(rc)) {
            a.outcome = Outcome::Failed;
        } else {
            a.outcome = IsDamage(rc) ? Outcome::Unusable : Outcome::Unwritable;
        }
        a.reason = what;
        a.upsert.reset();
        a.delete_one.reset();
        a.delete_all.reset();
        a.db.reset();
        a.values.clear();
        return std::move(a);
    };

    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (existing ? 0 : SQLITE_OPEN_CREATE);
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    a.db.reset(raw);
    if (rc != SQLITE_OK) return fail(rc, "cannot open: " + ErrorText(raw, rc));
    sqlite3* const db = raw;
    // Closing a file that fails the checks must not checkpoint its WAL into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (sqlite3_db_readonly(db, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");

    bool has_table = false;
    std::string why;
    rc = CheckFile(db, &has_table, &why);
    if (rc != SQLITE_OK) return fail(rc, why);
    if (has_table) {
        rc = LoadRows(db, &a.values);
        if (rc != SQLITE_OK) return fail(rc, ErrorText(db, rc));
    }

    std::string text;
    rc = QueryText(db, "PRAGMA journal_mode = WAL", &text);
    if (rc != SQLITE_OK) return fail(rc, "cannot use WAL: " + ErrorText(db, rc));
    if (text != "wal") return fail(SQLITE_CANTOPEN, "cannot use WAL (journal mode stays " + text + ")");
    // NORMAL: a commit is in the kernel's cache when it returns, which a killed app cannot lose, and the
    // WAL is synced at each checkpoint. Checkpoints run on the store's thread, so a commit never waits
    // for one; the reference way lets SQLite run them inside the commit that passes ~100 pages.
    const char* synchronous =
        sync == Sync::EveryWrite ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL";
    const char* autocheckpoint = checkpoints == Checkpoints::Background ? "PRAGMA wal_autocheckpoint = 0"
                                                                        : "PRAGMA wal_autocheckpoint = 100";
    for (const char* pragma : {synchronous, autocheckpoint, "PRAGMA journal_size_limit = 524288"}) {
        rc = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, std::string(pragma) + ": " + ErrorText(db, rc));
    }
    if (!has_table) {
        rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, "cannot create table prefs: " + ErrorText(db, rc));
    }

    const std::pair<StmtPtr*, const char*> statements[] = {
        {&a.upsert, kUpsert},
        {&a.delete_one, "DELETE FROM prefs WHERE key = ?1"},
        {&a.delete_all, "DELETE FROM prefs"}};
    for (const auto& [slot, sql] : statements) {
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        slot->reset(stmt);
        if (rc != SQLITE_OK) return fail(rc, "cannot prepare statements: " + ErrorText(db, rc));
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    a.outcome = Outcome::Ok;
    return a;
}

// Reads the values of a file that cannot be written, changing nothing in the folder. Without a way to
// create the -shm beside it, SQLite can still read the main file as immutable; a -wal it cannot read is
// then left out, and the log says so.
SqlitePreferencesStore::Attempt SqlitePreferencesStore::ReadOnly(const std::string& path) {
    using Outcome = Attempt::Outcome;
    Attempt a;
    std::string reason;
    for (const bool immutable : {false, true}) {
        sqlite3* raw = nullptr;
        const std::string uri = FileUri(path) + (immutable ? "?immutable=1" : "");
        int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        DbPtr db(raw);
        if (rc == SQLITE_OK) {
            sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            bool has_table = false;
            rc = CheckFile(raw, &has_table, &reason);
            if (rc == SQLITE_OK && has_table) {
                rc = LoadRows(raw, &a.values);
                if (rc != SQLITE_OK) reason = ErrorText(raw, rc);
            }
            if (rc == SQLITE_OK) {
                if (immutable && Exists(path + "-wal")) {
                    Log::Error(kArea, "cannot read " + path + "-wal here; its latest changes are left out");
                }
                a.outcome = Outcome::Ok;
                return a;
            }
            a.values.clear();
            if (IsDamage(rc)) {
                a.outcome = Outcome::Unusable;
                a.reason = reason;
                return a;
            }
        } else {
            reason = "cannot open: " + ErrorText(raw, rc);
        }
    }
    a.outcome = Outcome::Failed;
    a.reason = "cannot read it either: " + reason;
    return a;
}

std::unique_ptr<SqlitePreferencesStore> SqlitePreferencesStore::Open(const std::string& data_dir,
                                                                     std::string* error, Sync sync,
                                                                     Checkpoints checkpoints) {
    using Outcome = Attempt::Outcome;
    auto give_up = [&](const std::string& reason) {
        Log::Error(kArea, reason);
        if (error) *error = reason;
        return nullptr;
    };

    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    if (ec) return give_up("cannot create the data folder " + data_dir + ": " + ec.message());
    const std::string path = (std::filesystem::path(data_dir) / kFileName).string();

    Attempt a = TryOpen(path, Exists(path), sync, checkpoints);
    std::string save_problem;
    if (a.outcome == Outcome::Unwritable) {
        const std::string why = a.reason;
        a = ReadOnly(path);
        if (a.outcome == Outcome::Ok) {
            save_problem = path + " cannot be written (" + why + ")";
            Log::Error(kArea, save_problem + "; playing from the values read, and changes of this run " +
                                  "will not be kept. The file stays as it is.");
        } else if (a.outcome == Outcome::Failed) {
            return give_up(path + " cannot be written (" + why + ") and " + a.reason +
                           "; the file stays as it is");
        }
    }
    if (a.outcome == Outcome::Unusable) {
        std::string reason;
        const std::string moved = MoveAside(path, &reason);
        if (moved.empty()) return give_up(path + " is unusable (" + a.reason + ") and " + reason);
        Log::Error(kArea, path + " is unusable (" + a.reason + "); moved aside to " + moved +
                              " and starting with an empty store");
        a = TryOpen(path, false, sync, checkpoints);
    }
    if (a.outcome != Outcome::Ok) return give_up("cannot open " + path + ": " + a.reason);

    std::unique_ptr<SqlitePreferencesStore> store(new SqlitePreferencesStore());
    store->path_ = path;
    store->db_ = std::move(a.db);
    store->upsert_ = std::move(a.upsert);
    store->delete_one_ = std::move(a.delete_one);
    store->delete_all_ = std::move(a.delete_all);
    store->values_ = std::move(a.values);
    store->sync_ = sync;
    store->checkpoints_ = checkpoints;
    store->save_problem_ = std::move(save_problem);
    store->last_sync_ = std::chrono::steady_clock::now();
    if (store->db_ && checkpoints == Checkpoints::Background) store->StartCheckpointer();
    return store;
}

SqlitePreferencesStore::~SqlitePreferencesStore() {
    StopCheckpointer();
    if (failed_writes_ == 0) return;
    Flush();
    if (failed_writes_ > 0) {
        Log::Error(kArea, "closing with changes that could not be saved; the file keeps older values");
    }
}

// ---- the checkpoint thread ----

void SqlitePreferencesStore::StartCheckpointer() {
    checkpointer_ = std::thread([this] { CheckpointLoop(); });
}

void SqlitePreferencesStore::StopCheckpointer() {
    if (!checkpointer_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(checkpoint_mutex_);
        checkpoint_stop_ = true;
    }
    checkpoint_wake_.notify_one();
    checkpointer_.join();
}

// A passive checkpoint never blocks the game's connection: it copies what no reader still needs, and the
// game's next commit starts the WAL over once it was all copied.
void SqlitePreferencesStore::CheckpointLoop() {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) {
        checkpoint_rc_ = rc;
        return;
    }
    // This connection must never be the one whose close folds the WAL: the game's is the last.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    std::unique_lock<std::mutex> lock(checkpoint_mutex_);
    while (!checkpoint_stop_) {
        checkpoint_wake_.wait_for(lock, std::chrono::milliseconds(kSyncIntervalMs),
                                  [this] { return checkpoint_stop_; });
        if (checkpoint_stop_ || !wal_dirty_.exchange(false)) continue;
        lock.unlock();
        // A connection learns that the file is in WAL mode only by reading it; until then a checkpoint
        // through it answers OK and copies nothing, and the WAL grows with every save of the session.
        rc = sqlite3_exec(raw, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_wal_checkpoint_v2(raw, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        checkpoint_rc_ = rc == SQLITE_BUSY ? SQLITE_OK : rc;  // busy: another checkpoint ran; next time
        if (rc != SQLITE_OK) wal_dirty_ = true;
        lock.lock();
    }
}

// ---- reads ----

template <typename T>
T SqlitePreferencesStore::Get(const std::string& key, const T& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return fallback;
}

int SqlitePreferencesStore::GetInt(const std::string& key, int fallback) const {
    return Get<int>(key, fallback);
}
float SqlitePreferencesStore::GetFloat(const std::string& key, float fallback) const {
    return Get<float>(key, fallback);
}
std::string SqlitePreferencesStore::GetString(const std::string& key, const std::string& fallback) const {
    return Get<std::string>(key, fallback);
}
bool SqlitePreferencesStore::HasKey(const std::string& key) const {
    return values_.count(key) > 0;
}
PreferencesStore::Kind SqlitePreferencesStore::KindOf(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? Kind::None : static_cast<Kind>(it->second.index() + 1);
}

// ---- writes ----

int SqlitePreferencesStore::Run(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc;
}

// Binds without copying: the key and text outlive the step.
int SqlitePreferencesStore::Upsert(const std::string& key, const Value& value) {
    sqlite3_stmt* stmt = upsert_.get();
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const int* i = std::get_if<int>(&value)) {
        sqlite3_bind_text(stmt, 2, "int", 3, SQLITE_STATIC);
        sqlite3_bind_int(stmt, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_text(stmt, 2, "float", 5, SQLITE_STATIC);
        if (std::isnan(*f)) {
            sqlite3_bind_null(stmt, 3);
        } else {
            sqlite3_bind_double(stmt, 3, *f);
        }
    } else {
        const std::string& s = std::get<std::string>(value);
        sqlite3_bind_text(stmt, 2, "string", 6, SQLITE_STATIC);
        sqlite3_bind_text64(stmt, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    return Run(stmt);
}

int SqlitePreferencesStore::Delete(const std::string& key) {
    sqlite3_bind_text(delete_one_.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return Run(delete_one_.get());
}

// Logs the first failure only: while the disk stays full every write fails the same way.
void SqlitePreferencesStore::NoteFailure(const char* what, const std::string& key, int rc) {
    if (failed_writes_++ == 0) {
        Log::Error(kArea, std::string("cannot ") + what + (key.empty() ? "" : " \"" + key + "\"") + ": " +
                              ErrorText(db_.get(), rc) +
                              "; the game keeps the value and saves again on Flush");
    }
}

void SqlitePreferencesStore::Saved(const std::string& key, int rc) {
    if (rc == SQLITE_OK) {
        wal_dirty_.store(true, std::memory_order_relaxed);
    } else {
        NoteFailure("save", key, rc);
    }
}

void SqlitePreferencesStore::SetInt(const std::string& key, int value) {
    if (HoldForBatch(key, Value(value))) return;
    Value& slot = values_[key];
    slot = value;
    if (db_) Saved(key, Upsert(key, slot));
}

void SqlitePreferencesStore::SetFloat(const std::string& key, float value) {
    if (HoldForBatch(key, Value(value))) return;
    Value& slot = values_[key];
    slot = value;
    if (db_) Saved(key, Upsert(key, slot));
}

void SqlitePreferencesStore::SetString(const std::string& key, const std::string& value) {
    if (InBatch()) {
        HoldForBatch(key, Value(value));
        return;
    }
    Value& slot = values_[key];
    if (std::string* s = std::get_if<std::string>(&slot)) {
        s->assign(value);  // reuses the buffer the old text had
    } else {
        slot = value;
    }
    if (db_) Saved(key, Upsert(key, slot));
}

void SqlitePreferencesStore::DeleteKey(const std::string& key) {
    if (HoldForBatch(key, std::nullopt)) return;
    if (values_.erase(key) == 0) return;  // not in memory means not in the file, or Resync removes it
    if (!db_) return;
    if (const int rc = Delete(key); rc != SQLITE_OK) {
        NoteFailure("delete", key, rc);
    } else {
        wal_dirty_ = true;
    }
}

void SqlitePreferencesStore::DeleteAll() {
    if (HoldDeleteAllForBatch()) return;
    values_.clear();
    if (!db_) return;
    if (const int rc = Run(delete_all_.get()); rc != SQLITE_OK) {
        NoteFailure("delete all keys", "", rc);
    } else {
        wal_dirty_ = true;
    }
}

// All in one transaction, and into memory only once it is committed: a kill or a full disk leaves the
// file and the game with none of it rather than half.
bool SqlitePreferencesStore::CommitChanges(const std::vector<Change>& changes, bool delete_all_first) {
    auto apply = [&] {
        if (delete_all_first) values_.clear();
        for (const auto& [key, value] : changes) {
            if (value) {
                values_[key] = *value;
            } else {
                values_.erase(key);
            }
        }
    };
    if (!db_) {
        apply();
        return true;
    }
    sqlite3* db = db_.get();
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && delete_all_first) rc = Run(delete_all_.get());
    for (auto it = changes.begin(); rc == SQLITE_OK && it != changes.end(); ++it) {
        rc = it->second ? Upsert(it->first, *it->second) : Delete(it->first);
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const std::string why = ErrorText(db, rc);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        Log::Error(kArea, "cannot save " + std::to_string(changes.size()) + " changes together (" +
                              (delete_all_first ? "every key deleted first" : changes.front().first) +
                              ", ...): " + why + "; none of them was made");
        return false;
    }
    wal_dirty_ = true;
    apply();
    return true;
}

// One transaction, so a crash halfway leaves the previous file rather than a mix.
bool SqlitePreferencesStore::Resync() {
    sqlite3* db = db_.get();
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool ok = Run(delete_all_.get()) == SQLITE_OK;
    for (auto it = values_.begin(); ok && it != values_.end(); ++it)
        ok = Upsert(it->first, it->second) == SQLITE_OK;
    if (ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

void SqlitePreferencesStore::Flush() {
    if (!db_ || InBatch()) return;
    if (failed_writes_ > 0) {
        if (!Resync()) return;  // still failing; the first failure was logged
        Log::Warn(kArea, "saved again after " + std::to_string(failed_writes_) + " failed writes");
        failed_writes_ = 0;
        wal_dirty_ = true;
    }
    if (checkpoints_ == Checkpoints::Background) {
        const int rc = checkpoint_rc_.load();
        if (rc != SQLITE_OK && !sync_failing_) {
            Log::Warn(kArea, std::string("cannot sync the save file to storage: ") + sqlite3_errstr(rc));
        }
        sync_failing_ = rc != SQLITE_OK;
        return;
    }
    if (sync_ == Sync::EveryWrite) return;
    // The game flushes after every save; syncing each time would cost a disk round trip per save.
    const auto now = std::chrono::steady_clock::now();
    if (now - last_sync_ < std::chrono::milliseconds(kSyncIntervalMs)) return;
    last_sync_ = now;
    const int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && !sync_failing_) {
        Log::Warn(kArea, "cannot sync the save file to storage: " + ErrorText(db_.get(), rc));
    }
    sync_failing_ = rc != SQLITE_OK;
}

}  // namespace wobble
