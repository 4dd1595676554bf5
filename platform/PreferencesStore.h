#pragma once
// The key-value store every saved value of the game lives in.
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace wobble {

// Values are typed: a read with another type than the stored one answers the default.
// Every setter has committed the value to disk when it returns, except inside a Batch.
class PreferencesStore {
public:
    using Value = std::variant<int, float, std::string>;
    enum class Kind { None, Int, Float, String };

    virtual ~PreferencesStore() = default;

    virtual int GetInt(const std::string& key, int fallback = 0) const = 0;
    virtual float GetFloat(const std::string& key, float fallback = 0.0f) const = 0;
    virtual std::string GetString(const std::string& key, const std::string& fallback = "") const = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    // What the key holds; Kind::None when it is absent.
    virtual Kind KindOf(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Makes sure everything written so far is on disk.
    virtual void Flush() = 0;

    // Why changes of this run will not be kept (the save cannot be written); empty when they are.
    virtual std::string SaveProblem() const { return ""; }

    // Sets and deletes that must be saved together, such as a price paid and the level it bought: while
    // a Batch lives, every set and delete of the store waits for its Commit, which saves all of them or
    // none (a kill, a full disk). Reads answer the committed values until then, and Flush waits too.
    // A batch opened inside another joins it; the outer one commits. Destroyed uncommitted, it drops
    // what it holds. A DeleteAll inside it drops what the batch held before and deletes every key at the
    // commit, before the sets that follow it, in the same transaction (a full reset that keeps a few
    // values is then never saved half).
    class Batch {
    public:
        explicit Batch(PreferencesStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // Saves everything in one transaction and then shows it to reads. False (logged by the store,
        // nothing changed) when the save failed. An inner batch answers true and leaves it to the outer.
        bool Commit();

    private:
        PreferencesStore& store_;
        bool outer_ = false;
        bool done_ = false;
    };

    bool InBatch() const { return batch_open_; }

protected:
    // nullopt deletes the key.
    using Change = std::pair<std::string, std::optional<Value>>;

    // Inside a batch: keeps the change for the commit and answers true; the setter then does nothing.
    bool HoldForBatch(const std::string& key, std::optional<Value> value);
    // Inside a batch: makes the commit delete every key first and answers true; DeleteAll then does nothing.
    bool HoldDeleteAllForBatch();
    // Saves every change or none, after deleting every key when delete_all_first, and applies them to
    // memory only when it answers true.
    virtual bool CommitChanges(const std::vector<Change>& changes, bool delete_all_first) = 0;

private:
    bool batch_open_ = false;
    bool held_delete_all_ = false;
    std::vector<Change> held_;
};

}  // namespace wobble
