#pragma once
// A store killed after a given number of writes: the running game goes on seeing every value it sets,
// but what a restart would find (Disk()) stops at that write, as after a kill at that instant. A single
// set or delete is one write; a batch commit is one write, whole.
#include <map>
#include <string>
#include <vector>

#include "platform/MemoryPreferencesStore.h"

namespace wobble::test {

class KilledAtWriteStore : public MemoryPreferencesStore {
public:
    KilledAtWriteStore(const std::map<std::string, Value>& start, int writes_that_land)
        : disk_(start), landing_(writes_that_land) {
        std::vector<Change> all;
        for (const auto& [key, value] : start) all.emplace_back(key, value);
        MemoryPreferencesStore::CommitChanges(all, false);
    }

    void SetInt(const std::string& key, int value) override {
        MemoryPreferencesStore::SetInt(key, value);
        Landed({{key, Value(value)}});
    }
    void SetFloat(const std::string& key, float value) override {
        MemoryPreferencesStore::SetFloat(key, value);
        Landed({{key, Value(value)}});
    }
    void SetString(const std::string& key, const std::string& value) override {
        MemoryPreferencesStore::SetString(key, value);
        Landed({{key, Value(value)}});
    }
    void DeleteKey(const std::string& key) override {
        MemoryPreferencesStore::DeleteKey(key);
        Landed({{key, std::nullopt}});
    }
    void DeleteAll() override {
        MemoryPreferencesStore::DeleteAll();
        if (InBatch()) return;
        if (writes_++ < landing_) disk_.clear();
    }

    // What a restart finds.
    const std::map<std::string, Value>& Disk() const { return disk_; }
    // Writes asked for so far, landed or not.
    int Writes() const { return writes_; }

protected:
    bool CommitChanges(const std::vector<Change>& changes, bool delete_all_first) override {
        MemoryPreferencesStore::CommitChanges(changes, delete_all_first);
        ++writes_;
        if (writes_ <= landing_) {
            if (delete_all_first) disk_.clear();
            Apply(changes);
        }
        return true;
    }

private:
    // A set made inside a batch waits for the commit.
    void Landed(const std::vector<Change>& changes) {
        if (InBatch()) return;
        if (writes_++ < landing_) Apply(changes);
    }
    void Apply(const std::vector<Change>& changes) {
        for (const auto& [key, value] : changes) {
            if (value) {
                disk_[key] = *value;
            } else {
                disk_.erase(key);
            }
        }
    }

    std::map<std::string, Value> disk_;
    int landing_;
    int writes_ = 0;
};

}  // namespace wobble::test
