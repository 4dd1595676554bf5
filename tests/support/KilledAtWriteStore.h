#pragma once
// A store killed after a given number of writes: the running game goes on seeing every value it sets,
// but what a restart would find (Disk()) stops at that write, as after a kill at that instant. A single
// set or delete is one write; a batch commit is one write, whole.
#include <map>
#include <string>

#include "platform/MemoryPreferencesStore.h"

namespace wobble::test {

class KilledAtWriteStore : public PreferencesStore {
public:
    KilledAtWriteStore(const std::map<std::string, Value>& start, int writes_that_land)
        : live_(start), disk_(start), landing_(writes_that_land) {}

    int GetInt(const std::string& key, int fallback = 0) const override { return Get<int>(key, fallback); }
    float GetFloat(const std::string& key, float fallback = 0.0f) const override {
        return Get<float>(key, fallback);
    }
    std::string GetString(const std::string& key, const std::string& fallback = "") const override {
        return Get<std::string>(key, fallback);
    }
    void SetInt(const std::string& key, int value) override { Write({{key, Value(value)}}); }
    void SetFloat(const std::string& key, float value) override { Write({{key, Value(value)}}); }
    void SetString(const std::string& key, const std::string& value) override { Write({{key, Value(value)}}); }
    bool HasKey(const std::string& key) const override { return live_.count(key) > 0; }
    Kind KindOf(const std::string& key) const override {
        auto it = live_.find(key);
        return it == live_.end() ? Kind::None : static_cast<Kind>(it->second.index() + 1);
    }
    void DeleteKey(const std::string& key) override { Write({{key, std::nullopt}}); }
    void DeleteAll() override {
        live_.clear();
        if (writes_++ < landing_) disk_.clear();
    }
    void Flush() override {}

    // What a restart finds.
    const std::map<std::string, Value>& Disk() const { return disk_; }
    // Writes asked for so far, landed or not.
    int Writes() const { return writes_; }

protected:
    bool CommitChanges(const std::vector<Change>& changes) override {
        Apply(changes, live_);
        if (writes_++ < landing_) Apply(changes, disk_);
        return true;
    }

private:
    void Write(std::vector<Change> changes) {
        if (HoldForBatch(changes[0].first, changes[0].second)) return;
        CommitChanges(changes);
    }
    static void Apply(const std::vector<Change>& changes, std::map<std::string, Value>& into) {
        for (const auto& [key, value] : changes) {
            if (value) {
                into[key] = *value;
            } else {
                into.erase(key);
            }
        }
    }
    template <typename T>
    T Get(const std::string& key, const T& fallback) const {
        auto it = live_.find(key);
        if (it == live_.end()) return fallback;
        if (const T* v = std::get_if<T>(&it->second)) return *v;
        return fallback;
    }

    std::map<std::string, Value> live_;
    std::map<std::string, Value> disk_;
    int landing_;
    int writes_ = 0;
};

}  // namespace wobble::test
