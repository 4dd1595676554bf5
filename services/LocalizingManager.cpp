/*
 * Looks up the player's texts by key in a CSV table with one column per language. The first lookup
 * settles the language and loads the table into cache; later ones only read it. Choosing the
 * language and loading the table are tracked apart, so swapping the table keeps the language. A
 * language change goes to the text fitting, then to the keyed texts on screen, then to
 * subscribers.
 */
#include "services/LocalizingManager.h"

#include <cctype>
#include <cstddef>
#include <optional>
#include <utility>

#include "economy/GameData.h"
#include "platform/DeviceLanguage.h"
#include "platform/Log.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/TextFit.h"
#include "services/CSVParser.h"

namespace wobble {

// Key, then language code, then text. std::less<> lets the inner map be searched with a
// string_view such as kDefaultLanguageCode.
std::unordered_map<std::string, std::map<std::string, std::string, std::less<>>> LocalizingManager::cache;
std::string LocalizingManager::currentLanguageCode{kDefaultLanguageCode};
bool LocalizingManager::isInit = false;
bool LocalizingManager::language_chosen = false;
bool LocalizingManager::failure_logged = false;
LocalizingManager::Source LocalizingManager::source = LocalizingManager::Source::Shipped;
std::string LocalizingManager::source_value;
Event<> LocalizingManager::OnLanguageChanged;

namespace {

constexpr std::string_view kArea = "localizing";
constexpr std::string_view kTableResource = "Data/local";

// Template texts with a "key" read the table through this.
[[maybe_unused]] const bool kKeyedTextsHooked = (
    LocalizedText::lookup = [](const std::string& key) { return LocalizingManager::GetStr(key); }, true);

// Cells write a wanted line break as the two characters backslash and n.
std::string UnescapeLineBreaks(const std::string& cell) {
    std::string out;
    out.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        // The bound keeps a backslash at the very end of a cell from reading past it; a backslash
        // before any other character is kept as it is.
        if (cell[i] == '\\' && i + 1 < cell.size() && cell[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(cell[i]);
        }
    }
    return out;
}

}  // namespace

std::string FormatComposite(std::string_view format, const std::vector<std::string>& values) {
    std::string out;
    out.reserve(format.size());
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        // Doubled braces are taken before placeholders, so "{{0}}" gives "{0}" and never a value.
        if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
            out.push_back(c);
            i += 2;
            continue;
        }
        if (c == '{') {
            std::size_t j = i + 1;
            std::size_t index = 0;
            // Takes at most nine digits, which keeps index at 999999999 or less and so free of
            // overflow.
            while (j < format.size() && j - i <= 9 && std::isdigit(static_cast<unsigned char>(format[j]))) {
                index = index * 10 + static_cast<std::size_t>(format[j] - '0');
                ++j;
            }
            // Needs a digit, a closing brace and an existing value. With the values "5" and "2",
            // "{1} of {0}" gives "2 of 5", while "{}" and "{2}" fall through and are copied
            // character by character. Inserted text is not scanned again.
            if (j > i + 1 && j < format.size() && format[j] == '}' && index < values.size()) {
                out += values[index];
                i = j + 1;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

std::string LocalizingManager::TableCodeForDevice(std::string_view device_code) {
    std::string code(device_code);
    // "pt_BR" becomes "pt-br". The cast matters because tolower is undefined for negative char
    // values.
    for (char& c : code) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The table's columns follow the picker, whose names differ from the systems' for these two.
    if (code == "zh" || code == "zh-hans" || code == "zh-cn") return "zh-cn";
    if (code == "el") return "gr";
    return code;
}

void LocalizingManager::EnsureLanguage() {
    if (language_chosen) return;
    currentLanguageCode = TableCodeForDevice(DeviceLanguage());
    const std::string chosen = GameData::OptionLocalizing();
    // A stored choice is used as it stands, without the mapping for device codes.
    if (!chosen.empty()) currentLanguageCode = chosen;
    language_chosen = true;
    TextFit::SetLanguage(currentLanguageCode);
}

bool LocalizingManager::Load() {
    std::optional<std::string> text;
    std::string origin;
    switch (source) {
        case Source::Text:
            text = source_value;
            origin = "the given table";
            break;
        case Source::File:
            origin = source_value;
            text = ReadTextFile(source_value);
            break;
        case Source::Shipped:
            origin = CSVParser::ResourcePath(kTableResource);
            if (!origin.empty()) text = ReadTextFile(origin);
            if (origin.empty()) origin = "the assets folder (not found)";
            break;
    }
    std::vector<CsvRow> rows;
    if (text) rows = CSVParser::Parse(*text);
    // Returns before cache is touched. A table with only a header row passes and loads zero texts.
    if (rows.empty()) {
        if (!failure_logged) {
            Log::Warn(kArea, (text ? "Failed to parse CSV file " : "cannot read ") + origin +
                                 "; texts show their keys until it loads");
            failure_logged = true;
        }
        return false;
    }

    cache.clear();
    const CsvRow& header = rows[0];
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        std::map<std::string, std::string, std::less<>> texts;
        // Column 0 is the key. A row shorter than the header gets no entry for its last languages,
        // so lookups there fall back to "en"; a cell that is present but empty is stored and shown
        // empty. Cells beyond the header have no language and are skipped.
        for (std::size_t j = 1; j < row.size() && j < header.size(); ++j) {
            texts[header[j]] = UnescapeLineBreaks(row[j]);
        }
        cache[row[0]] = std::move(texts);  // a later row with the same key wins
    }
    Log::Info(kArea, "loaded " + std::to_string(cache.size()) + " texts from " + origin);
    return true;
}

bool LocalizingManager::Init() {
    // Runs even when loading then fails, so the language is settled either way.
    EnsureLanguage();
    if (isInit) return true;
    isInit = Load();
    return isInit;
}

std::string LocalizingManager::GetStr(const std::string& key) {
    if (key.empty() || !Init()) return key;
    return GetStrIn(key, currentLanguageCode);
}

std::string LocalizingManager::GetStrIn(const std::string& key, const std::string& language) {
    if (key.empty() || !Init()) return key;
    auto row = cache.find(key);
    if (row == cache.end()) return key;
    const auto& texts = row->second;
    // With only "en" and "gr" columns, "fr" finds nothing here and takes the "en" text below.
    if (auto it = texts.find(language); it != texts.end()) return it->second;
    if (auto it = texts.find(kDefaultLanguageCode); it != texts.end()) return it->second;
    return key;
}

void LocalizingManager::SetLanguage(const std::string& code) {
    // Settles the first choice now; otherwise a later lookup would do it and overwrite the code
    // set here.
    EnsureLanguage();
    if (code == currentLanguageCode) return;
    currentLanguageCode = code;
    TextFit::SetLanguage(code);
    // The new code must already be current, since refreshed texts look up their keys through it.
    LocalizedText::RefreshAll();
    OnLanguageChanged.Invoke();
}

std::string LocalizingManager::GetCurrentLanguage() {
    EnsureLanguage();
    return currentLanguageCode;
}

void LocalizingManager::UseTableText(std::string csv_text) {
    source = Source::Text;
    source_value = std::move(csv_text);
    // Only unloads; the next lookup does the reading. The failure flag is cleared so that a bad
    // new table is logged as well.
    isInit = false;
    failure_logged = false;
    cache.clear();
}

void LocalizingManager::UseTableFile(std::string path) {
    source = Source::File;
    source_value = std::move(path);
    isInit = false;
    failure_logged = false;
    cache.clear();
}

void LocalizingManager::Reset() {
    cache.clear();
    // Holds only until the next lookup, which picks the device or stored language again because
    // language_chosen is cleared.
    currentLanguageCode = std::string(kDefaultLanguageCode);
    TextFit::SetLanguage(currentLanguageCode);
    isInit = false;
    language_chosen = false;
    failure_logged = false;
    source = Source::Shipped;
    source_value.clear();
    OnLanguageChanged.Clear();
}

}  // namespace wobble
