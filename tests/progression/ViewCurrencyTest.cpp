#include "progression/ViewCurrency.h"

#include <gtest/gtest.h>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeDefine.h"
#include "economy/UpgradeManager.h"
#include "platform/scene/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class ViewCurrencyTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        World::Get().Reset();
    }
    void TearDown() override {
        World::Get().Reset();
        GameFixture::TearDown();
    }
    // A display node with its plate, an icon and a count text, as the popups author them.
    template <typename T>
    Node* MakeDisplay(const char* text_name) {
        Node* root = World::Get().SceneRoot().CreateChild("view");
        root->AddComponent<Image>();
        root->CreateChild("icon");
        root->CreateChild(text_name)->AddComponent<Text>();
        root->AddComponent<T>();
        return root;
    }
    // The plate and every child follow the display's state, so a hidden one leaves no empty capsule.
    static bool Showing(Node* n, bool active) {
        if (n->GetComponent<Image>()->Enabled() != active) return false;
        for (std::size_t i = 0; i < n->ChildCount(); ++i)
            if (n->Child(i)->ActiveSelf() != active) return false;
        return true;
    }
    static std::string TextOf(Node* n, const char* path) { return n->Find(path)->GetComponent<Text>()->text; }
};

TEST_F(ViewCurrencyTest, GemAndKeyAppearOnlyPastTheirStage) {
    GameData::SetIsClear(1);
    GoldManager::GetInstance().SetGem(5);
    GoldManager::GetInstance().SetKey(2);
    Node* gem = MakeDisplay<ViewGem>("tf_key");
    Node* key = MakeDisplay<ViewKey>("tf_key");
    EXPECT_TRUE(Showing(gem, false));
    EXPECT_TRUE(Showing(key, false));

    // The stage rises with the first escape; the next wallet change shows the gems, keys wait for stage 4.
    GameData::SetIsClear(2);
    GoldManager::GetInstance().SetGem(7);
    GoldManager::GetInstance().SetKey(3);
    EXPECT_TRUE(Showing(gem, true));
    EXPECT_EQ(TextOf(gem, "tf_key"), "7");
    EXPECT_TRUE(Showing(key, false));

    GameData::SetIsClear(4);
    GoldManager::GetInstance().SetKey(9);
    EXPECT_TRUE(Showing(key, true));
    EXPECT_EQ(TextOf(key, "tf_key"), "9");

    // Hidden displays stop listening; showing again picks up what changed meanwhile.
    gem->SetActive(false);
    GoldManager::GetInstance().SetGem(11);
    EXPECT_EQ(TextOf(gem, "tf_key"), "7");
    gem->SetActive(true);
    EXPECT_EQ(TextOf(gem, "tf_key"), "11");
}

TEST_F(ViewCurrencyTest, LevelFollowsProgressUpToFortyFive) {
    std::string text;
    for (int i = 0; i < UpgradeDefine::kCount - 1; ++i) {
        if (!text.empty()) text += ";";
        text += UpgradeManager::TypeToString(UpgradeDefine::AR_TYPE()[i]) + "=1";
    }
    memory_prefs.SetString("UpgradeManager.data", text);
    Node* level = MakeDisplay<ViewLevel>("tf_star");
    EXPECT_EQ(TextOf(level, "tf_star"), "44");

    GoldManager::GetInstance().SetGold(1e300);
    ASSERT_TRUE(UpgradeManager::Upgrade(UpgradeDefine::AR_TYPE()[UpgradeDefine::kCount - 1]));
    EXPECT_EQ(UpgradeManager::GetProgress(), 45);
    EXPECT_EQ(TextOf(level, "tf_star"), "45");
}

TEST_F(ViewCurrencyTest, GoldKeepsItsTextsWithoutHudAndCentresItsTargets) {
    Node* root = World::Get().SceneRoot().CreateChild("view_gold");
    root->position = {200, 500};
    root->size = {200, 60};
    root->pivot = {0, 0};
    Node* sec = root->CreateChild("tf_sec_value2");
    sec->position = {50, -40};
    sec->size = {80, 20};
    sec->AddComponent<Text>()->text = "5/s";
    root->CreateChild("tf_gold")->AddComponent<Text>()->text = "1.2K";
    root->CreateChild("btn_purchase_mini");
    auto* view = root->AddComponent<ViewGold>();

    World::Get().Update(1.0f / 60);  // no game HUD: nothing to copy
    EXPECT_EQ(TextOf(root, "tf_gold"), "1.2K");
    EXPECT_EQ(TextOf(root, "tf_sec_value2"), "5/s");

    EXPECT_EQ(view->GetGoldDestinationPosition(), (Vec2{300, 530}));
    EXPECT_EQ(view->GetSecDestinationPosition(), (Vec2{250, 460}));

    view->Refresh();  // sec1 never bought: the purchase button goes
    EXPECT_FALSE(view->PurchaseButton()->ActiveSelf());
}

}  // namespace
}  // namespace wobble
