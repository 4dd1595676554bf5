/*
 * Checks how a text key becomes a displayed string: the lookup in a language table with its
 * fallbacks, the filling of numbered placeholders, the mapping of system locales to table columns,
 * and the contents of the shipped table. The manager is reached through static calls and so keeps
 * its table and language between calls. The fixture therefore resets it around each test, which
 * then supplies a table, picks a language and reads texts with GetStr. The formatting and locale
 * tests need no manager state and run without the fixture.
 */
#include "services/LocalizingManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DeviceLanguage.h"
#include "platform/Log.h"
#include "services/CSVParser.h"
#include "tests/support/GameFixture.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

// Column order differs from the shipped table on purpose: lookups go by header code, not position.
constexpr const char* kTable =
    "key,fr,en,gr\n"
    "hello,Bonjour,Hello,Γεια σου\n"
    "only_fr,Seulement\n"
    "blank_en,Rien,\n"
    "two_lines,Un\\nDeux,One\\nTwo\n"
    "coins,\"{0} pièces, {1} clés\",\"{0} coins, {1} keys\",\"{0} νομίσματα, {1} κλειδιά\"\n"
    "hello,Salut,Hi,Γεια\n";

class LocalizingManagerTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Table and language live in static state, so a test would otherwise start with what the
        // previous one loaded.
        LocalizingManager::Reset();
        // Pins the starting language to English; without it the results would depend on the locale
        // of the machine running the tests.
        OverrideDeviceLanguage("en");
    }
    void TearDown() override {
        LocalizingManager::Reset();
        // Drops the override, so that DeviceLanguage reads the system's setting again.
        OverrideDeviceLanguage("");
        // Also covers a test that opened a log and left before its own Close.
        Log::Close();
        GameFixture::TearDown();
    }
};

// Walks the fallback order: the cell of the current language, then the English cell, then the key
// itself.
TEST_F(LocalizingManagerTest, LooksUpByLanguageThenEnglishThenKey) {
    LocalizingManager::UseTableText(kTable);
    struct Case {
        const char* language;
        const char* key;
        const char* expected;
    };
    // What counts is whether the cell exists. The only_fr row ends after its French cell, so for
    // gr both the Greek and the English cell are absent and the key comes back. The blank_en row
    // ends in a comma, so its English cell exists with no text, and that empty text is returned
    // instead of the key.
    const Case cases[] = {
        {"en", "hello", "Hi"},  // the later row with the same key wins
        {"fr", "hello", "Salut"},
        {"gr", "hello", "Γεια"},
        {"gr", "only_fr", "only_fr"},  // neither Greek nor English
        {"fr", "only_fr", "Seulement"},
        {"de", "two_lines", "One\nTwo"},  // no German column: English, with its line break
        {"fr", "two_lines", "Un\nDeux"},
        {"gr", "blank_en", ""},  // an English cell that exists but is empty stays empty
        {"fr", "missing", "missing"},
        {"fr", "", ""},
    };
    for (const Case& c : cases) {
        // The table is loaded once for all cases; changing the language must change the lookups
        // without supplying it again.
        LocalizingManager::SetLanguage(c.language);
        EXPECT_EQ(LocalizingManager::GetStr(c.key), c.expected) << c.language << " " << c.key;
    }
}

TEST_F(LocalizingManagerTest, FormatsTextsAndUnknownKeys) {
    LocalizingManager::UseTableText(kTable);
    LocalizingManager::SetLanguage("gr");
    // Numbers and strings can be mixed: 5 is turned into text, while the already shortened 1.5K
    // goes in as it is. The cell holds a comma, which is why it is quoted in the table.
    EXPECT_EQ(LocalizingManager::GetStr("coins", 5, std::string("1.5K")), "5 νομίσματα, 1.5K κλειδιά");
    // An unknown key serves as its own format: the lookup returns "Level {0}", and 20 is then
    // filled into it.
    EXPECT_EQ(LocalizingManager::GetStr("Level {0}", 20), "Level 20");
    // A fraction is written in its short form, 2.5, without padding zeros.
    EXPECT_EQ(LocalizingManager::GetStr("{0}% of {1}", 2.5, "x"), "2.5% of x");
    // With no values the placeholder stays readable in the text.
    EXPECT_EQ(LocalizingManager::GetStr("Level {0}"), "Level {0}");
}

TEST(LocalizingFormatTest, ReplacesIndexesAndKeepsTheRest) {
    struct Case {
        const char* format;
        std::vector<std::string> values;
        const char* expected;
    };
    // Only digits between closed braces make a placeholder, so a lone brace, {x}, {-1} and an
    // unclosed {0 are copied through. Doubled braces stand for single ones: {{0}} gives {0}.
    // Replacement is a single pass: with the values "{1}" and "y", the format {0}{1} gives {1}y,
    // not yy.
    const Case cases[] = {
        {"{0} / can", {"5"}, "5 / can"},
        {"{1} then {0}, {1}", {"a", "b"}, "b then a, b"},
        {"{{0}} is {0}", {"x"}, "{0} is x"},
        {"{2} and {0}", {"x"}, "{2} and x"},  // no value for 2
        {"{0}{1}", {"{1}", "y"}, "{1}y"},     // values are not formatted again
        {"{ {x} {-1} {0", {"v"}, "{ {x} {-1} {0"},
        {"}{", {}, "}{"},
        {"", {"v"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatComposite(c.format, c.values), c.expected) << c.format;
}

// Follows a locale through both steps: language and country give a device code, and that code
// gives a table column.
TEST(DeviceLanguageTest, SystemLocalesMapToDeviceCodes) {
    struct Case {
        const char* language;
        const char* country;
        const char* device;
        const char* column;
    };
    // Letter case is ignored, and Chinese is split by script: CN and SG lead to zh-Hans, TW and HK
    // to zh-Hant, and a bare zh stays zh but still uses the zh-cn column. Codes such as nb, iw and
    // in are turned into no, he and id. Languages without a mapping, the C locale and an empty
    // locale end in English.
    const Case cases[] = {
        {"en", "US", "en", "en"},
        {"el", "GR", "el", "gr"},
        {"EL", "", "el", "gr"},
        {"zh", "CN", "zh-Hans", "zh-cn"},
        {"zh", "SG", "zh-Hans", "zh-cn"},
        {"zh", "", "zh", "zh-cn"},
        {"zh-Hans", "", "zh-Hans", "zh-cn"},
        {"zh_CN", "", "zh-Hans", "zh-cn"},
        {"zh", "TW", "zh-Hant", "zh-hant"},
        {"zh-Hant-HK", "", "zh-Hant", "zh-hant"},
        {"pt", "BR", "pt", "pt"},
        {"ko", "KR", "ko", "ko"},
        {"nb", "NO", "no", "no"},
        {"iw", "IL", "he", "he"},
        {"in", "ID", "id", "id"},
        {"hr", "HR", "sr", "sr"},
        {"hi", "IN", "en", "en"},
        {"C", "", "en", "en"},
        {"", "", "en", "en"},
    };
    for (const Case& c : cases) {
        const std::string device = DeviceLanguageFromLocale(c.language, c.country);
        EXPECT_EQ(device, c.device) << c.language << "_" << c.country;
        // Takes the code computed above as input, so the two steps are checked as a chain.
        EXPECT_EQ(LocalizingManager::TableCodeForDevice(device), c.column) << c.language << "_" << c.country;
    }
    // Spellings a system may hand over directly.
    for (const char* code : {"zh", "zh-Hans", "zh-CN", "zh_CN", "ZH_cn", "ZH-HANS"}) {
        // Neither letter case nor the choice of hyphen or underscore may matter.
        EXPECT_EQ(LocalizingManager::TableCodeForDevice(code), "zh-cn") << code;
    }
}

TEST(DeviceLanguageTest, ReadsTheSystemsPreferredLanguage) {
    const char* saved = std::getenv("LANGUAGE");
    // Copies the value into a string, because the pointer from getenv may no longer be valid once
    // setenv has run.
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("LANGUAGE", "el_GR:en_US", 1);
    // LANGUAGE is a list separated by colons in order of preference, so el_GR is taken before
    // en_US.
    EXPECT_EQ(DeviceLanguage(), "el");
    OverrideDeviceLanguage("ja");
    // The override wins over the environment.
    EXPECT_EQ(DeviceLanguage(), "ja");
    OverrideDeviceLanguage("");
    ::setenv("LANGUAGE", "zh_TW", 1);
    EXPECT_EQ(DeviceLanguage(), "zh-Hant");
    // The environment belongs to the whole process, so later tests would see the change. A
    // variable that was not set is removed, since unset and empty are different states.
    if (before) {
        ::setenv("LANGUAGE", before->c_str(), 1);
    } else {
        ::unsetenv("LANGUAGE");
    }
}

TEST_F(LocalizingManagerTest, StartsInTheStoredChoiceElseTheDeviceLanguage) {
    struct Case {
        const char* device;
        const char* stored;
        const char* table;
        const char* language;
        const char* hello;
    };
    // In the second case the current language stays gr although the table has no such column; only
    // the text falls back to English. In the fourth the stored fr beats the Japanese device.
    const Case cases[] = {
        {"el", "", kTable, "gr", "Γεια"},
        {"el", "", "key,en,fr\nhello,Hello,Bonjour\n", "gr", "Hello"},  // no Greek column: English
        {"zh-Hans", "", "key,en,zh-cn\nhello,Hello,你好\n", "zh-cn", "你好"},
        {"ja", "fr", kTable, "fr", "Salut"},
        {"fr", "", kTable, "fr", "Salut"},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh start, because the stored choice and the device language only
        // decide the language the manager starts in.
        LocalizingManager::Reset();
        OverrideDeviceLanguage(c.device);
        memory_prefs.SetString("option_localizing", c.stored);
        LocalizingManager::UseTableText(c.table);
        EXPECT_EQ(LocalizingManager::GetStr("hello"), c.hello) << c.device << "/" << c.stored;
        EXPECT_EQ(LocalizingManager::GetCurrentLanguage(), c.language) << c.device << "/" << c.stored;
    }
}

TEST_F(LocalizingManagerTest, SetLanguageRaisesOnlyOnAChange) {
    OverrideDeviceLanguage("fr");
    LocalizingManager::UseTableText(kTable);
    int changes = 0;
    // The handler changes a local by reference, so the connection is declared after that local and
    // is destroyed before it.
    ScopedConnection sub = LocalizingManager::OnLanguageChanged.Add([&] { ++changes; });

    LocalizingManager::SetLanguage("fr");  // already the device language, even before any lookup
    EXPECT_EQ(changes, 0);
    LocalizingManager::SetLanguage("gr");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(LocalizingManager::GetStr("hello"), "Γεια");  // the first load keeps the choice
    LocalizingManager::SetLanguage("gr");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(LocalizingManager::GetCurrentLanguage(), "gr");
    EXPECT_FALSE(memory_prefs.HasKey("option_localizing"));  // storing is the picker's job
}

TEST_F(LocalizingManagerTest, AMissingTableShowsKeysWarnsOnceAndIsRetried) {
    const std::string dir = test::MakeTempDir("localizing");
    const std::string table = dir + "/local.csv";
    const std::string log = dir + "/wobble.log";
    Log::Open(log);
    LocalizingManager::UseTableFile(table);

    // Init reports the failed load, while lookups keep working on the keys alone.
    EXPECT_FALSE(LocalizingManager::Init());
    EXPECT_EQ(LocalizingManager::GetStr("hello"), "hello");
    EXPECT_EQ(LocalizingManager::GetStr("Level {0}", 3), "Level 3");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next lookup reads it.
    std::ofstream(table) << "just a line without columns\n";
    EXPECT_EQ(LocalizingManager::GetStr("hello"), "hello");  // readable but without rows

    std::ofstream(table) << kTable;
    // Nothing is reset in between: a failed load is not remembered as final, and the next lookup
    // finds the new file.
    EXPECT_EQ(LocalizingManager::GetStr("hello"), "Hi");
    Log::Close();

    // Read only after the log is closed, so that its lines have been written out.
    std::ifstream in(log);
    std::stringstream lines;
    lines << in.rdbuf();
    const std::string text = lines.str();
    std::size_t warnings = 0;
    for (std::size_t at = text.find("[warn] localizing"); at != std::string::npos;
         at = text.find("[warn] localizing", at + 1)) {
        ++warnings;
    }
    // Four calls ran without a usable table, yet they leave a single warning.
    EXPECT_EQ(warnings, 1u) << text;
    std::filesystem::remove_all(dir);
}

TEST_F(LocalizingManagerTest, EmptyTableTextShowsKeys) {
    LocalizingManager::UseTableText("");
    EXPECT_EQ(LocalizingManager::GetStr("hello"), "hello");
    EXPECT_FALSE(LocalizingManager::Init());
}

// The shipped table: every text present in every language, with the placeholders its code fills in.
TEST_F(LocalizingManagerTest, ShippedTableIsComplete) {
    auto rows = CSVParser::parseCSV("Data/local");
    ASSERT_TRUE(rows) << "no table at " << CSVParser::ResourcePath("Data/local");
    const CsvRow header{"key", "en", "es", "pt", "ko", "ja", "zh-cn", "fr", "ru", "th", "pl", "id", "gr"};
    // The checks below use positions, with the key at 0 and English at 1, so a changed column
    // order has to stop the test here.
    ASSERT_EQ(rows->front(), header);

    const std::regex placeholder(R"(\{\d+\})");
    // Collects placeholders with their counts but without their order: a translation may swap {0}
    // and {1}, but may not drop one or use it twice.
    auto placeholders = [&](const std::string& s) {
        std::multiset<std::string> found;
        for (std::sregex_iterator it(s.begin(), s.end(), placeholder), end; it != end; ++it)
            found.insert(it->str());
        return found;
    };
    std::set<std::string> keys;
    for (std::size_t r = 1; r < rows->size(); ++r) {
        const CsvRow& row = (*rows)[r];
        // At lookup the later of two equal keys wins, so a duplicate would silently hide the
        // earlier text.
        EXPECT_TRUE(keys.insert(row[0]).second) << "duplicate key " << row[0];
        // Stops the test on a short row, because the loop below indexes its cells by the header's
        // columns.
        ASSERT_EQ(row.size(), header.size()) << row[0];
        const auto english = placeholders(row[1]);
        for (std::size_t j = 1; j < row.size(); ++j) {
            EXPECT_FALSE(row[j].empty()) << row[0] << " has no " << header[j];
            EXPECT_EQ(placeholders(row[j]), english) << row[0] << " in " << header[j] << ": " << row[j];
        }
    }

    std::vector<std::string> needed{"RateManager-ask",
                                    "helpdesk",
                                    "notification-saveRetention",
                                    "gameui_ending2_key",
                                    "slotshop_q",
                                    "slotshop_ball",
                                    "slotshop_sec",
                                    "escape_reward",
                                    "slotshopitem_key",
                                    "SlotKeyShop-agg",
                                    "SlotKeyShop-factory",
                                    "SlotKeyShop-sale",
                                    "SlotKeyShop-ball",
                                    "SlotKeyShop-sec",
                                    "SlotKeyShop-premium"};
    for (int i = 1; i <= 4; ++i) needed.push_back("PopPurchase-msg" + std::to_string(i));
    // The numbers have gaps: no text is required for 2 and 6.
    for (int i : {1, 3, 4, 5, 7, 8}) needed.push_back("PopAsk-msg" + std::to_string(i));
    for (int i = 1; i <= 33; ++i) needed.push_back("gamelogic_pet_name" + std::to_string(i));
    // One name per language column, from language_en to language_gr; a new column needs its own
    // row as well.
    for (std::size_t j = 1; j < header.size(); ++j) needed.push_back("language_" + header[j]);
    for (const std::string& key : needed) EXPECT_TRUE(keys.count(key)) << "missing " << key;

    // And the manager finds it by default.
    OverrideDeviceLanguage("el");
    // No table is supplied here, so after the fixture's Reset this lookup has to load the shipped
    // one.
    EXPECT_EQ(LocalizingManager::GetStr("common_yes"), "Ναι");
    EXPECT_EQ(LocalizingManager::GetStr("slotshop_q", "1.5K"), "1.5K / κουτάκι");
}

}  // namespace
}  // namespace wobble
