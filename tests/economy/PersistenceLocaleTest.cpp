// Saved numbers must not depend on the device's region.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/TimeSync.h"
#include "economy/UpgradeManager.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

// A region that writes 1234,5 and groups with ".".
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // One byte of value 3 means groups of three digits, so 1234.5 would come out as 1.234,5.
    std::string do_grouping() const override { return "\3"; }
};

class PersistenceLocaleTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The locale owns the facet and deletes it with its last reference. A locale built with a
        // custom facet has no name, so the C library needs a call of its own.
        previous_ = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
        // The C library too, where the machine has such a locale installed.
        c_locale_set_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    void TearDown() override {
        // Both locales belong to the whole process and would otherwise carry over into the tests
        // that run next.
        std::locale::global(previous_);
        std::setlocale(LC_ALL, "C");
        GameFixture::TearDown();
    }
    std::locale previous_;
    bool c_locale_set_ = false;
};

TEST_F(PersistenceLocaleTest, NumbersAreWrittenWithAPointAndRoundTrip) {
    if (!c_locale_set_) GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; testing the C++ locale only";
    GoldManager::GetInstance().SetGold(1234.5);
    EXPECT_EQ(memory_prefs.GetString("GoldManager.gold"), "1234.5");
    GameData::SetTimeFever(1767225600123.25);
    EXPECT_EQ(memory_prefs.GetString("time_fever"), "1767225600123.25");
    memory_prefs.SetString("UpgradeManager.data", "ball1=1;sec1=3");
    // Type 99 adds the current income to the saved rate: 0 + 3 from sec1.
    ASSERT_TRUE(UpgradeManager::Upgrade(99));
    EXPECT_EQ(memory_prefs.GetString("UpgradeManager.sec_rate"), "3");

    // Drops the values held in memory, so the reads below parse the stored text while the comma
    // locale is still set.
    test::ResetGameState();
    EXPECT_DOUBLE_EQ(GoldManager::GetInstance().Gold(), 1234.5);
    EXPECT_DOUBLE_EQ(GameData::TimeFever(), 1767225600123.25);
}

TEST_F(PersistenceLocaleTest, TextWrittenInACommaRegionStillReads) {
    memory_prefs.SetString("GoldManager.gold", "1234,5");
    memory_prefs.SetString("UpgradeManager.sec_rate", "0,25");
    memory_prefs.SetString("time_fever", "1767225600123,25");
    // The comma has to be understood in front of an exponent too: this is 1767225600000.
    memory_prefs.SetString("TimeSync.time_server", "1,7672256E+12");
    EXPECT_DOUBLE_EQ(GoldManager::GetInstance().Gold(), 1234.5);
    EXPECT_DOUBLE_EQ(UpgradeManager::GetSecRate(), 0.25);
    EXPECT_DOUBLE_EQ(GameData::TimeFever(), 1767225600123.25);
    TimeSync::Init();
    EXPECT_DOUBLE_EQ(TimeSync::time_server, 1.7672256e12);
    // The next write turns it into the portable form.
    GoldManager::GetInstance().SetGold(2);
    // The whole text is replaced, so no comma is left from the old value.
    EXPECT_EQ(memory_prefs.GetString("GoldManager.gold"), "2");
}

}  // namespace
}  // namespace wobble
