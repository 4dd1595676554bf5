#pragma once
// Every text the player reads, looked up by key in the shipped table, in the chosen or device language.
#include <concepts>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Event.h"
#include "platform/TextNumbers.h"

namespace wobble {

// "{n}" becomes values[n]; "{{" and "}}" are single braces; an index without a value, or any other
// brace, is kept as written.
std::string FormatComposite(std::string_view format, const std::vector<std::string>& values);

namespace detail {
inline std::string FormatArg(std::string_view text) {
    return std::string(text);
}
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, char>) std::string FormatArg(T value) {
    return std::to_string(value);
}
inline std::string FormatArg(double value) {
    return DoubleToRoundTrip(value);
}
}  // namespace detail

class LocalizingManager {
public:
    static constexpr std::string_view kDefaultLanguageCode = "en";

    // Loads the table and picks the language once; true when loaded. A failure is logged once and
    // leaves the manager unloaded, so the next lookup tries again.
    static bool Init();

    // The key's text in the current language, else its "en" text; the key itself when the key is empty,
    // unknown or has neither, or while the table cannot be loaded. An empty cell reads as empty.
    static std::string GetStr(const std::string& key);

    // The key's text in the given language (else "en", else the key), whatever the current one is.
    static std::string GetStrIn(const std::string& key, const std::string& language);

    // GetStr(format) with {0}, {1}... replaced by the values (strings or numbers).
    template <typename... Values>
    requires(sizeof...(Values) > 0) static std::string
        GetStr(const std::string& format, const Values&... values) {
        return FormatComposite(GetStr(format), {detail::FormatArg(values)...});
    }

    // Makes code current and raises OnLanguageChanged, unless it already is. Stores nothing.
    static void SetLanguage(const std::string& code);

    // The current code: the stored choice "option_localizing" when set, else the device language.
    static std::string GetCurrentLanguage();

    // Maps a device code to the table's column code ("zh-Hans" to "zh-cn", "el" to "gr"); others
    // come back lower-cased with "-" between parts.
    static std::string TableCodeForDevice(std::string_view device_code);

    // Reads the table from this text instead of the shipped file (tests); unloads.
    static void UseTableText(std::string csv_text);
    // Reads the table from this file instead of the shipped one; unloads.
    static void UseTableFile(std::string path);

    // Back to a fresh start: unloaded, the shipped table, language not yet chosen, no subscribers.
    static void Reset();

    // Raised after SetLanguage changed the current code.
    static Event<> OnLanguageChanged;

private:
    static void EnsureLanguage();
    static bool Load();

    enum class Source { Shipped, File, Text };
    static std::unordered_map<std::string, std::map<std::string, std::string, std::less<>>> cache;
    static std::string currentLanguageCode;
    static bool isInit;
    static bool language_chosen;
    static bool failure_logged;
    static Source source;
    static std::string source_value;
};

}  // namespace wobble
