#pragma once
// A store that keeps values in memory only: the fallback when no file can be used, and the test double.
#include <map>
#include <string>
#include <variant>

#include "platform/PreferencesStore.h"

namespace wobble {

class MemoryPreferencesStore : public PreferencesStore {
public:
    using Value = std::variant<int, float, std::string>;

    int GetInt(const std::string& key, int fallback = 0) const override { return Get<int>(key, fallback); }
    float GetFloat(const std::string& key, float fallback = 0.0f) const override {
        return Get<float>(key, fallback);
    }
    std::string GetString(const std::string& key, const std::string& fallback = "") const override {
        return Get<std::string>(key, fallback);
    }
    void SetInt(const std::string& key, int value) override { values_[key] = value; }
    void SetFloat(const std::string& key, float value) override { values_[key] = value; }
    void SetString(const std::string& key, const std::string& value) override { values_[key] = value; }
    bool HasKey(const std::string& key) const override { return values_.count(key) > 0; }
    void DeleteKey(const std::string& key) override { values_.erase(key); }
    void DeleteAll() override { values_.clear(); }
    void Flush() override { ++flushes_; }

    int FlushCount() const { return flushes_; }
    const std::map<std::string, Value>& Values() const { return values_; }

private:
    template <typename T>
    T Get(const std::string& key, const T& fallback) const {
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        if (const T* v = std::get_if<T>(&it->second)) return *v;
        return fallback;
    }

    std::map<std::string, Value> values_;
    int flushes_ = 0;
};

}  // namespace wobble
