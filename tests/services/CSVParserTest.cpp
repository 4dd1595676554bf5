/*
 * Checks how CSV text turns into rows of cells: quoting, line ends, skipped lines and a file read
 * from disk. A table of cases gives each text to Parse and compares the whole result, a long text
 * shows that late rows split like early ones, and the last test goes through a temporary file.
 */
#include "services/CSVParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

using Rows = std::vector<CsvRow>;

struct ParseCase {
    const char* name;
    std::string text;
    Rows expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. A failure then prints the case name.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class CSVParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CSVParserCases, ReadsRows) {
    EXPECT_EQ(CSVParser::Parse(GetParam().text), GetParam().expected);
}

// The last argument puts the case name into the test name, so names must be unique and hold only
// letters, digits and underscores. In the case of skipped lines, "note" and "solo" have a single
// cell and ",orphan" has an empty key, which leaves two rows out of the seven lines.
INSTANTIATE_TEST_SUITE_P(
    Table, CSVParserCases,
    ::testing::Values(
        ParseCase{"Plain", "key,en,fr\nhi,Hello,Salut\n", {{"key", "en", "fr"}, {"hi", "Hello", "Salut"}}},
        // What a spreadsheet writes for a cell holding a comma, a quote and three lines.
        ParseCase{"SpreadsheetCell",
                  "key,en\nmsg,\"Tap, then \"\"go\"\"\nline two\nline three\",next\n",
                  {{"key", "en"}, {"msg", "Tap, then \"go\"\nline two\nline three", "next"}}},
        ParseCase{
            "CrlfLineEnds", "key,en\r\na,\"x,y\"\r\nb,z\r\n", {{"key", "en"}, {"a", "x,y"}, {"b", "z"}}},
        ParseCase{"SpreadsheetCarriageReturns",
                  "key,en_x000D_\nmsg,\"one_x000D_\ntwo\"_x000D_\n",
                  {{"key", "en"}, {"msg", "one\ntwo"}}},
        ParseCase{"HeaderWithBlankCorner",
                  ",en,fr\nhi,Hello,Salut\n",
                  {{"", "en", "fr"}, {"hi", "Hello", "Salut"}}},
        ParseCase{"SkipsBlankSingleAndKeylessLines",
                  "\nnote\nkey,en\n\n,orphan\nsolo\nhi,Hello\n",
                  {{"key", "en"}, {"hi", "Hello"}}},
        ParseCase{"EmptyAndInnerQuotes",
                  "key,en\na,\"\"\nb,say \"hi\"\nc,\"\"\"\"\n",
                  {{"key", "en"}, {"a", ""}, {"b", "say \"hi\""}, {"c", "\""}}},
        ParseCase{"ShortAndLongRowsKeepTheirWidth",
                  "key,en,fr\na,x\nb,x,y,z\n",
                  {{"key", "en", "fr"}, {"a", "x"}, {"b", "x", "y", "z"}}},
        ParseCase{"NothingUsable", "only\n\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Quote parity is carried across the whole text: a late row must split as an early one does.
TEST(CSVParserTest, ManyQuotedRowsSplitLikeOne) {
    std::string text = "key,en\n";
    for (int i = 0; i < 2000; ++i) {
        // Each row holds six quote characters, two around the cell and two doubled pairs inside
        // it, and it spans two lines. One miscounted quote would flip the parity and merge or
        // split the rows after it.
        text += "k" + std::to_string(i) + ",\"a, \"\"" + std::to_string(i) + "\"\"\nb\"\r\n";
    }
    const Rows rows = CSVParser::Parse(text);
    // The header and 2000 data rows; the line break inside each quoted cell adds no row.
    ASSERT_EQ(rows.size(), 2001u);
    EXPECT_EQ(rows[1], (CsvRow{"k0", "a, \"0\"\nb"}));
    EXPECT_EQ(rows[2000], (CsvRow{"k1999", "a, \"1999\"\nb"}));
}

TEST(CSVParserTest, FilesAndResources) {
    const std::string dir = test::MakeTempDir("csv");
    const std::string path = dir + "/table.csv";
    // Binary mode keeps the bytes as written. The stream is a temporary, so it is flushed and
    // closed at the end of this statement, before the file is read back.
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF\"key\",en\nhi,Hello\n";

    auto text = ReadTextFile(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(CSVParser::Parse(*text), (Rows{{"key", "en"}, {"hi", "Hello"}}));  // mark gone, quotes read
    EXPECT_FALSE(ReadTextFile(dir + "/missing.csv"));
    EXPECT_FALSE(CSVParser::parseCSV("Data/no_such_table"));

    const std::string shipped = CSVParser::ResourcePath("Data/local");
    EXPECT_TRUE(shipped.ends_with("/assets/data/local.csv")) << shipped;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wobble
