/*
 * Turns the text of a CSV resource into rows of plain strings. Parse cuts the text into lines,
 * SplitFields cuts a line at its commas, and Unquote cleans each field. Quotes have to stay in
 * place until that last step, because both cuts decide by counting them.
 */
#include "services/CSVParser.h"

#include <algorithm>

#include "platform/Assets.h"

namespace wobble {

namespace {

constexpr std::string_view kSpreadsheetCr = "_x000D_";

std::string RemoveSpreadsheetCr(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        // Stretches between markers are copied in one forward pass, so a marker that only forms
        // when two stretches join is not looked for again.
        const std::size_t hit = text.find(kSpreadsheetCr, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        pos = hit + kSpreadsheetCr.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::size_t CountQuotes(std::string_view s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '"'));
}

// A field that starts with a quote loses its first and last character and has doubled quotes halved.
std::string Unquote(std::string_view field) {
    if (field.empty() || field.front() != '"') return std::string(field);
    // A lone quote has no inside and gives an empty field.
    std::string_view inner = field.size() >= 2 ? field.substr(1, field.size() - 2) : std::string_view{};
    std::string out;
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        out.push_back(inner[i]);
        // Keeps the first quote of a pair and steps over the second: "a ""b""" in the file becomes
        // a "b".
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return out;
}

// The quote count of what follows a separator is the total minus the quotes already passed, so one
// count up front and a running count replace a look-ahead at every separator.
CsvRow SplitFields(std::string_view line) {
    CsvRow fields;
    const std::size_t total = CountQuotes(line);
    std::size_t seen = 0;
    std::size_t start = 0;
    // For a,"b,c",d the total is 2. The first comma has 2 quotes after it and splits, the second
    // has 1 and stays in its field, the third has 0 and splits.
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            ++seen;
        } else if (line[i] == ',' && (total - seen) % 2 == 0) {
            fields.emplace_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest is added even when empty, so "a," gives two fields and a blank line gives one,
    // which Parse drops.
    fields.emplace_back(line.substr(start));
    return fields;
}

}  // namespace

std::optional<std::string> ReadTextFile(const std::string& path) {
    std::string text;
    if (!Assets::ReadText(path, &text)) return std::nullopt;
    // Left in place, these three bytes would become part of the first header cell.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

std::vector<CsvRow> CSVParser::Parse(std::string_view raw) {
    const std::string text = RemoveSpreadsheetCr(raw);
    const std::string_view all(text);
    const std::size_t total = CountQuotes(all);
    std::size_t seen = 0;
    std::size_t line_start = 0;
    bool header_seen = false;
    std::vector<CsvRow> rows;

    auto take_line = [&](std::string_view line) {
        CsvRow fields = SplitFields(line);
        if (fields.size() <= 1) return;
        // The header names the columns even when a spreadsheet left its corner cell blank.
        if (fields[0].empty() && header_seen) return;
        header_seen = true;
        for (std::string& f : fields) f = Unquote(f);
        rows.push_back(std::move(fields));
    };

    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == '"') {
            ++seen;
        } else if (all[i] == '\n' && (total - seen) % 2 == 0) {
            std::size_t end = i;
            // Drops the carriage return of a Windows line end, which would otherwise stick to the
            // last field.
            if (end > line_start && all[end - 1] == '\r') --end;
            take_line(all.substr(line_start, end - line_start));
            line_start = i + 1;
        }
    }
    // Takes a last line that has no line break. When the text ends with one, this is an empty line
    // and is dropped.
    take_line(all.substr(line_start));
    return rows;
}

std::string CSVParser::ResourcePath(std::string_view name) {
    if (Assets::Dir().empty()) return "";
    return Assets::Resolve(std::string(name), ".csv");
}

std::optional<std::vector<CsvRow>> CSVParser::parseCSV(std::string_view name) {
    const std::string path = ResourcePath(name);
    if (path.empty()) return std::nullopt;
    std::optional<std::string> text = ReadTextFile(path);
    if (!text) return std::nullopt;
    std::vector<CsvRow> rows = Parse(*text);
    if (rows.empty()) return std::nullopt;
    return rows;
}

}  // namespace wobble
