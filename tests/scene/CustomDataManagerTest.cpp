#include "scene/CustomDataManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "economy/GoldManager.h"
#include "platform/scene/World.h"
#include "scene/ViewPetCustom.h"
#include "tests/support/GameFixture.h"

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
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(memory_prefs.FlushCount(), flushes);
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
    EXPECT_EQ(memory_prefs.FlushCount(), flushes);  // callers flush
}

// A doctored look index would crash the customise panel and hide every part of the pet.
TEST_F(CustomDataManagerTest, StoredLookIndicesOutsideTheVariantsReadAsTheFirst) {
    memory_prefs.SetInt("custom_head", -3);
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
    for (bool owned : {true, false}) {
        CustomDataManager::is_ad_removal_owned = [owned] { return owned; };
        CustomDataManager::restore_ad_removal = [this] { memory_prefs.SetInt("removeAds", 1); };
        int resets = 0;
        ScopedConnection c = M().OnReset().Add([&] { ++resets; });
        M().Reset();
        EXPECT_EQ(resets, 1);
        EXPECT_EQ(memory_prefs.HasKey("removeAds"), owned);
        EXPECT_FALSE(memory_prefs.HasKey("petName"));
        EXPECT_DOUBLE_EQ(GoldManager::GetInstance().Gold(), 1);  // the wallet listened
    }
}

TEST_F(CustomDataManagerTest, PartViewShowsExactlyTheChosenVariant) {
    World::Get().Reset();
    Node* head = World::Get().SceneRoot().CreateChild("head");
    for (int i = 1; i <= 8; ++i) head->CreateChild("head" + std::to_string(i));
    head->CreateChild("shadow");
    ViewPetCustomPart::Ensure(*head, CustomData::CustomType::Head);
    EXPECT_TRUE(head->Find("head1")->ActiveSelf());  // a fresh game wears variant 1
    M().customData.SetHead(6);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(head->Find("head" + std::to_string(i))->ActiveSelf(), i == 7) << i;
    EXPECT_TRUE(head->Find("shadow")->ActiveSelf());
    M().customData.RandomData();
    int shown = 0;
    for (int i = 1; i <= 8; ++i) shown += head->Find("head" + std::to_string(i))->ActiveSelf();
    EXPECT_EQ(shown, 1);
    World::Get().Reset();
}

}  // namespace
}  // namespace wobble
