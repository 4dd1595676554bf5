/*
 * Covers the player's own data: the pet's look, its name, and the reset that wipes a save while
 * keeping purchases. Values are put straight into the preferences store and read back through the
 * manager, which shows how stored data is cleaned on reading. The reset tests swap in stores that
 * stop landing writes or refuse to commit, then compare what is left with the starting save. The
 * last test follows a look change through to the nodes that display it.
 */
#include "scene/CustomDataManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "economy/GoldManager.h"
#include "monetisation/AdEntitlement.h"
#include "monetisation/AdMobManager.h"
#include "monetisation/IAPManager.h"
#include "platform/scene/World.h"
#include "scene/ViewPetCustom.h"
#include "tests/support/FailingCommitStore.h"
#include "tests/support/GameFixture.h"
#include "tests/support/KilledAtWriteStore.h"

namespace wobble {
namespace {

class CustomDataManagerTest : public test::GameFixture {
protected:
    CustomDataManager& M() { return CustomDataManager::GetInstance(); }
};

TEST_F(CustomDataManagerTest, LoadingRaisesFourChangesAndWritesNothing) {
    memory_prefs.SetInt("custom_eye", 3);
    int changes = 0;
    ScopedConnection c = M().customData.OnChange.Add([&] { ++changes; });
    const int flushes = memory_prefs.FlushCount();
    M().LoadCustom();
    // One change for each of the four parts: head, eye, body and etc.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(memory_prefs.FlushCount(), flushes);
    // A part with no stored value takes its default in memory, and that default is not written
    // back.
    EXPECT_FALSE(memory_prefs.HasKey("custom_head"));
    EXPECT_EQ(M().customData.Eye(), 3);
    M().customData.SetBody(5);  // a player's choice is saved
    EXPECT_EQ(memory_prefs.GetInt("custom_body"), 5);
    EXPECT_EQ(memory_prefs.GetInt("custom_eye"), 3);
}

TEST_F(CustomDataManagerTest, PetNameIgnoresEmptyAndUnchangedValues) {
    M().SetPetName("Pip");
    EXPECT_EQ(M().PetName(), "Pip");
    const int flushes = memory_prefs.FlushCount();
    M().SetPetName("");
    M().SetPetName("Pip");
    EXPECT_EQ(M().PetName(), "Pip");
    // Setting a name does not flush by itself, and neither an empty nor an equal name may cause a
    // flush either.
    EXPECT_EQ(memory_prefs.FlushCount(), flushes);  // callers flush
}

// A doctored look index would crash the customise panel and hide every part of the pet.
TEST_F(CustomDataManagerTest, StoredLookIndicesOutsideTheVariantsReadAsTheFirst) {
    memory_prefs.SetInt("custom_head", -3);
    // The count itself is the first index past the end, while one less, used for the body, is the
    // last valid one.
    memory_prefs.SetInt("custom_eye", CustomData::kVariants);
    memory_prefs.SetInt("custom_body", CustomData::kVariants - 1);
    memory_prefs.SetInt("custom_etc", INT_MIN);
    M().LoadCustom();
    EXPECT_EQ(M().customData.Head(), 0);
    EXPECT_EQ(M().customData.Eye(), 0);
    EXPECT_EQ(M().customData.Body(), CustomData::kVariants - 1);
    EXPECT_EQ(M().customData.Etc(), 0);
    EXPECT_EQ(memory_prefs.GetInt("custom_head"), -3);  // reading writes nothing back
}

TEST_F(CustomDataManagerTest, AStoredPetNameIsCutToFifteenUnits) {
    std::string chicks;  // U+1F423 counts two units: seven fill 14, the eighth does not fit
    for (int i = 0; i < 8; ++i) chicks += "\xF0\x9F\x90\xA3";
    const struct {
        std::string stored, read;
    } cases[] = {
        {std::string(1 << 20, 'a'), std::string(15, 'a')},
        {"Pip", "Pip"},
        {chicks, chicks.substr(0, 7 * 4)},
    };
    for (const auto& c : cases) {
        memory_prefs.SetString("petName", c.stored);
        EXPECT_EQ(M().PetName(), c.read);
    }
}

TEST_F(CustomDataManagerTest, ResetErasesAllButAnOwnedAdRemovalAndReloadsTheWallet) {
    GoldManager::GetInstance().SetGold(500);
    memory_prefs.SetInt("removeAds", 1);
    memory_prefs.SetString("petName", "Pip");
    // The owned round comes first and puts removeAds back, so the second round starts with the key
    // present and has to lose it.
    for (bool owned : {true, false}) {
        CustomDataManager::is_ad_removal_owned = [owned] { return owned; };
        CustomDataManager::restore_ad_removal = [this] { memory_prefs.SetInt("removeAds", 1); };
        int resets = 0;
        ScopedConnection c = M().OnReset().Add([&] { ++resets; });
        M().Reset();
        EXPECT_EQ(resets, 1);
        EXPECT_EQ(memory_prefs.HasKey("removeAds"), owned);
        EXPECT_FALSE(memory_prefs.HasKey("petName"));
        // The 500 gold set above is gone and the wallet is back at its starting amount of 1.
        EXPECT_DOUBLE_EQ(GoldManager::GetInstance().Gold(), 1);  // the wallet listened
    }
}

// A save with an ad removal and granted orders, both of which a reset keeps.
const std::map<std::string, PreferencesStore::Value> kOwnedSave = {
    {AdEntitlement::kKey, 1},
    {IAPManager::PREFS_GRANTED, std::string("tx-1|tx-2")},
    {"petName", std::string("Pip")},
    {"isClear", 4},
    {"custom_eye", 3},
};

class CustomDataManagerResetTest : public CustomDataManagerTest {
protected:
    // Starts the game on `store` with the real hooks that keep purchases across a reset.
    void StartOn(PreferencesStore& store) {
        prefs = &store;
        // The store is put in place before the game state is reset, and the purchase hooks are set
        // last so that the reset under test uses them.
        Install();
        test::ResetGameState();
        AdMobManager::InstallLinks();
        CustomDataManager::keep_purchases = &IAPManager::KeepAcrossReset;
    }
    // The stores the cases made are gone by now.
    void TearDown() override {
        prefs = &memory_prefs;
        Install();
        CustomDataManagerTest::TearDown();
    }
};

// Killed after each number of writes in turn, a restart finds the save before the reset or the whole
// reset with the purchases kept, never the wipe without them (an open order would be granted again).
TEST_F(CustomDataManagerResetTest, KilledAtAnyWriteTheSaveIsTheOldOneOrTheWholeReset) {
    bool saw_old = false, saw_reset = false;
    // There is no fixed upper limit, because the number of writes a reset makes is known only
    // after it has run. The check at the end of the body stops the loop.
    for (int landing = 0;; ++landing) {
        SCOPED_TRACE("writes landed " + std::to_string(landing));
        // A new store for each round starts from the same save, so nothing carries over from the
        // previous kill point.
        test::KilledAtWriteStore killed(kOwnedSave, landing);
        StartOn(killed);
        // The running game does not notice that its writes stopped landing, so the reset still
        // reports success. Only the disk contents tell the outcome.
        ASSERT_TRUE(M().Reset());
        const auto& disk = killed.Disk();
        if (disk == kOwnedSave) {
            saw_old = true;
        } else {
            saw_reset = true;
            EXPECT_EQ(disk.count(AdEntitlement::kKey) ? std::get<int>(disk.at(AdEntitlement::kKey)) : 0, 1);
            // Asserted, not just expected, because the lookup on the next line throws when the key
            // is absent.
            ASSERT_TRUE(disk.count(IAPManager::PREFS_GRANTED));
            EXPECT_EQ(std::get<std::string>(disk.at(IAPManager::PREFS_GRANTED)), "tx-1|tx-2");
            for (const char* wiped : {"petName", "isClear", "custom_eye"})
                EXPECT_EQ(disk.count(wiped), 0u) << wiped;
        }
        // Goes one round past the point where every write lands. If a reset makes one write,
        // rounds 0, 1 and 2 run and the loop then ends.
        if (landing > killed.Writes()) break;
    }
    // Both outcomes must have turned up, otherwise a store that landed nothing, or everything,
    // would pass the loop unnoticed.
    EXPECT_TRUE(saw_old);
    EXPECT_TRUE(saw_reset);
}

TEST_F(CustomDataManagerResetTest, AResetThatCannotBeSavedChangesNothingAndRaisesNoEvent) {
    test::FailingCommitStore full;
    // The map holds either an int or a string under each key, so exactly one of the two branches
    // copies the entry.
    for (const auto& [key, value] : kOwnedSave) {
        if (const int* i = std::get_if<int>(&value)) full.SetInt(key, *i);
        if (const auto* text = std::get_if<std::string>(&value)) full.SetString(key, *text);
    }
    StartOn(full);
    int resets = 0;
    ScopedConnection c = M().OnReset().Add([&] { ++resets; });
    // Switched on only now, so that filling the store and starting the game succeed and the reset
    // alone meets the failure.
    full.fail = true;
    EXPECT_FALSE(M().Reset());
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(full.Values(), kOwnedSave);
    // The same store is tried again, which shows that a refused reset leaves the manager able to
    // do a complete one later.
    full.fail = false;
    EXPECT_TRUE(M().Reset());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(full.GetString(IAPManager::PREFS_GRANTED), "tx-1|tx-2");
    EXPECT_FALSE(full.HasKey("petName"));
}

TEST_F(CustomDataManagerTest, PartViewShowsExactlyTheChosenVariant) {
    World::Get().Reset();
    Node* head = World::Get().SceneRoot().CreateChild("head");
    for (int i = 1; i <= 8; ++i) head->CreateChild("head" + std::to_string(i));
    // Not a numbered variant, so the part view must leave it visible.
    head->CreateChild("shadow");
    ViewPetCustomPart::Ensure(*head, CustomData::CustomType::Head);
    EXPECT_TRUE(head->Find("head1")->ActiveSelf());  // a fresh game wears variant 1
    M().customData.SetHead(6);
    // Stored indices count from 0 and node names from 1, so index 6 shows head7.
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(head->Find("head" + std::to_string(i))->ActiveSelf(), i == 7) << i;
    EXPECT_TRUE(head->Find("shadow")->ActiveSelf());
    M().customData.RandomData();
    int shown = 0;
    // A random look may pick any variant, so the test adds up the active flags and asks for one
    // without caring which.
    for (int i = 1; i <= 8; ++i) shown += head->Find("head" + std::to_string(i))->ActiveSelf();
    EXPECT_EQ(shown, 1);
    World::Get().Reset();
}

}  // namespace
}  // namespace wobble
