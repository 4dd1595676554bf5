#pragma once
// Writes a JSON object of preference keys into a store, so runs and checks can start from any state.
#include <string>

#include "platform/PreferencesStore.h"

namespace wobble {

// A string becomes a string, an integer an int, a fraction a float, true/false 1/0.
// Returns false with a reason when the text is not a JSON object; bad entries are skipped and named in
// `error` while the rest are still written.
bool ApplyPreferencesSeed(const std::string& json_text, PreferencesStore& store, std::string* error);

}  // namespace wobble
