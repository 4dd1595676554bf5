/*
 * Runs the rename panel against the real assets directory and checks when Confirm closes it,
 * stores a name or reports one. Create fills the field from the stored name, the test edits it,
 * and Confirm compares the two. A real change is written to both name prefs and passed to the
 * static on_renamed hook.
 */
#include "scene/PopupCustom.h"

#include <gtest/gtest.h>

#include "platform/Assets.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "platform/ui/EngineComponents.h"
#include "platform/ui/InputField.h"
#include "scene/CustomDataManager.h"
#include "shell/BackManager.h"
#include "shell/PopupManager.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class PopupNameTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The asset directory is global, so the old one is kept and put back in TearDown.
        saved_ = Assets::Dir();
        Assets::SetDir(std::string(WOBBLE_SOURCE_DIR) + "/assets");
        RegisterEngineComponents();
        RegisterPetPopups();
        PopupManager::Reset();
        BackManager::Reset();
        World::Get().Reset();
        PrepareAnalytics();
        // The lambda holds this fixture in a static hook, which TearDown clears before the fixture
        // is gone.
        PopupName::on_renamed = [this](const std::string& n) { renamed.push_back(n); };
    }
    void TearDown() override {
        PopupName::on_renamed = nullptr;
        PopupManager::Reset();
        BackManager::Reset();
        World::Get().Reset();
        Assets::SetDir(saved_);
        GameFixture::TearDown();
    }
    InputField* Field(PopupName& p) { return p.node()->Find("tf_name")->GetComponent<InputField>(); }
    std::vector<std::string> renamed;
    std::string saved_;
};

TEST_F(PopupNameTest, ConfirmRenamesOnlyARealChange) {
    memory_prefs.SetString("firstName", "Pip");
    memory_prefs.SetString("petName", "Pip");
    PopupName* popup = PopupName::Create();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Field(*popup)->text(), "Pip");
    EXPECT_EQ(analytics.events.back(), "game-PopName");

    // Spaces alone count as blank. The panel has to stay open here, since the next step types into
    // the same field.
    Field(*popup)->SetText("   ");
    popup->Confirm();  // blank: stays open
    EXPECT_TRUE(popup->node()->ActiveInHierarchy());

    Field(*popup)->SetText("Pip");
    popup->Confirm();  // unchanged: just closes
    EXPECT_FALSE(popup->node()->ActiveInHierarchy());
    EXPECT_TRUE(renamed.empty());

    // The panel was closed by the unchanged name, so it is created again and the pointer taken
    // afresh. Both prefs must change together.
    popup = PopupName::Create();
    Field(*popup)->SetText("Roo");
    popup->Confirm();
    EXPECT_EQ(memory_prefs.GetString("firstName"), "Roo");
    EXPECT_EQ(memory_prefs.GetString("petName"), "Roo");
    EXPECT_EQ(renamed, std::vector<std::string>{"Roo"});
}

}  // namespace
}  // namespace wobble
