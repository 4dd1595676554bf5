/*
 * Implements the preferences interface on a map from key to a typed value. Setters and deletes
 * first offer their change to the base class, which may hold it while a batch is open; held
 * changes reach the map later through CommitChanges. Getters read the map alone, so they show a
 * held change only after that.
 */
#pragma once
// A store that keeps values in memory only: the fallback when no file can be used, and the test double.
#include <map>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/PreferencesStore.h"

namespace wobble {

class MemoryPreferencesStore : public PreferencesStore {
public:
    int GetInt(const std::string& key, int fallback = 0) const override { return Get<int>(key, fallback); }
    float GetFloat(const std::string& key, float fallback = 0.0f) const override {
        return Get<float>(key, fallback);
    }
    std::string GetString(const std::string& key, const std::string& fallback = "") const override {
        return Get<std::string>(key, fallback);
    }
    void SetInt(const std::string& key, int value) override { Put(key, value); }
    void SetFloat(const std::string& key, float value) override { Put(key, value); }
    void SetString(const std::string& key, const std::string& value) override { Put(key, value); }
    bool HasKey(const std::string& key) const override { return values_.count(key) > 0; }
    Kind KindOf(const std::string& key) const override {
        auto it = values_.find(key);
        // Relies on Kind listing the types in the order of Value's alternatives, one place further
        // on: index 0 becomes 1, leaving None for a missing key.
        return it == values_.end() ? Kind::None : static_cast<Kind>(it->second.index() + 1);
    }
    void DeleteKey(const std::string& key) override {
        // An empty optional stands for a delete, which is how CommitChanges reads it. When the
        // batch takes the change, the map must stay untouched.
        if (!HoldForBatch(key, std::nullopt)) values_.erase(key);
    }
    void DeleteAll() override {
        if (!HoldDeleteAllForBatch()) values_.clear();
    }
    void Flush() override {
        if (!InBatch()) ++flushes_;
    }
    std::string SaveProblem() const override { return save_problem_; }

    // The fallback store says why nothing is saved.
    void SetSaveProblem(const std::string& reason) { save_problem_ = reason; }
    int FlushCount() const { return flushes_; }
    // Sets and deletes that reached the values, a batch counting once.
    int WriteCount() const { return writes_; }
    const std::map<std::string, Value>& Values() const { return values_; }

protected:
    bool CommitChanges(const std::vector<Change>& changes, bool delete_all_first) override {
        // Clearing comes first so that values set after the DeleteAll in the same batch survive
        // it.
        if (delete_all_first) values_.clear();
        for (const auto& [key, value] : changes) {
            if (value) {
                values_[key] = *value;
            } else {
                values_.erase(key);
            }
        }
        ++writes_;
        ++flushes_;
        return true;
    }

private:
    template <typename T>
    T Get(const std::string& key, const T& fallback) const {
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        // There is no conversion between types: a key stored as int makes GetFloat return the
        // fallback.
        if (const T* v = std::get_if<T>(&it->second)) return *v;
        return fallback;
    }
    template <typename T>
    void Put(const std::string& key, const T& value) {
        // Asking InBatch first avoids building a Value copy on each ordinary write.
        if (InBatch() && HoldForBatch(key, Value(value))) return;
        // A new key starts with Value's first alternative, and a key may also change type; unless
        // the slot already holds a string, the plain assignment below sets it.
        Value& slot = values_[key];
        if constexpr (std::is_same_v<T, std::string>) {
            // Reuses the old text's buffer, as the real store does.
            if (std::string* s = std::get_if<std::string>(&slot)) {
                s->assign(value);
                ++writes_;
                return;
            }
        }
        slot = value;
        ++writes_;
    }

    std::map<std::string, Value> values_;
    int flushes_ = 0;
    int writes_ = 0;
    std::string save_problem_;
};

}  // namespace wobble
