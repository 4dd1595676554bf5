/*
 * Walks the parsed object once, picking the setter by each value's JSON type, gathers the unusable
 * entries in one list and flushes the store at the end.
 */
#include "platform/PreferencesSeed.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace wobble {

bool ApplyPreferencesSeed(const std::string& json_text, PreferencesStore& store, std::string* error) {
    // Malformed text gives a discarded value instead of an exception, and that is not an object,
    // so the next check catches both cases.
    const auto json = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) {
        if (error) *error = "the seed is not a JSON object";
        return false;
    }
    std::string skipped;
    for (const auto& [key, value] : json.items()) {
        if (value.is_string()) {
            store.SetString(key, value.get<std::string>());
        } else if (value.is_boolean()) {
            store.SetInt(key, value.get<bool>() ? 1 : 0);
        } else if (value.is_number_integer()) {
            const auto v = value.get<long long>();
            // Read as signed, 18446744073709551615 comes back as -1 and would pass the first two
            // tests, so unsigned values are compared once more as unsigned.
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max() ||
                (value.is_number_unsigned() &&
                 value.get<unsigned long long>() > std::numeric_limits<int>::max())) {
                skipped += (skipped.empty() ? "" : ", ") + key + " (integer out of range)";
                continue;
            }
            store.SetInt(key, static_cast<int>(v));
        } else if (value.is_number_float()) {
            store.SetFloat(key, value.get<float>());
        } else {
            skipped += (skipped.empty() ? "" : ", ") + key + " (not a string or number)";
        }
    }
    store.Flush();
    // The answer stays true here: error then lists what was left out, not a failure.
    if (!skipped.empty() && error) *error = "skipped " + skipped;
    return true;
}

}  // namespace wobble
