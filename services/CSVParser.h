#pragma once
// Reads the comma-separated tables the game ships (the localisation table).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wobble {

using CsvRow = std::vector<std::string>;

// The whole file as bytes, without a leading UTF-8 byte-order mark; nullopt when it cannot be read.
std::optional<std::string> ReadTextFile(const std::string& path);

class CSVParser {
public:
    // Splits text into rows of unquoted fields. "_x000D_" is dropped first; line breaks and commas split
    // only where the rest of the text (of the line, for commas) holds an even number of quotes. Lines
    // with fewer than two fields or an empty first field are skipped, except the first line with two
    // fields or more: that is the header, whose first cell may be empty. Linear in the text's length.
    static std::vector<CsvRow> Parse(std::string_view text);

    // The file of a text resource ("Data/local" is <assets>/data/local.csv); "" without an assets folder.
    static std::string ResourcePath(std::string_view name);

    // Reads and parses a text resource; nullopt when it is missing, unreadable or has no rows.
    static std::optional<std::vector<CsvRow>> parseCSV(std::string_view name);
};

}  // namespace wobble
