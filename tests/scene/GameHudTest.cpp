/*
 * Builds a small HUD tree from JSON and checks what GameHud does to it through text, colour alpha
 * and node activity. A test calls Show, which adds the tree to the scene root and returns the
 * component, then changes gold, upgrades or hiding modes and reads the nodes by path. The stored
 * upgrade string decides what the HUD starts with, so it has to be written before Show. The
 * wallet, the Links table and the static BoostChanged event are shared state through which changes
 * reach the HUD.
 */
#include "scene/GameHud.h"

#include <gtest/gtest.h>

#include <string>

#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/tween/Tween.h"
#include "platform/ui/EngineComponents.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scene/SceneWidgets.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

// The tests find nodes by these names and paths, so a rename here must be followed in At, Visible
// and TextAt calls. tf_gold starts at x = 120 so that a restored position can be told from a zero
// one. tf_quality_value carries its Text on a child, unlike tf_ball_value.
const char* kHudJson = R"({
  "name": "game", "components": [{"type": "GameHud"}],
  "children": [
    {"name": "UI", "children": [
      {"name": "ui_left"},
      {"name": "ui_right", "children": [
        {"name": "viewBG", "components": [{"type": "Image"}]},
        {"name": "viewBG_first", "components": [{"type": "Image"}]},
        {"name": "tf_gold", "pos": [120, 0], "components": [{"type": "Text"}]},
        {"name": "tf_gold_sub", "components": [{"type": "Text"}]},
        {"name": "tf_gold_short", "components": [{"type": "Text"}]},
        {"name": "tf_sec_value", "components": [{"type": "Text"}]},
        {"name": "icon_coin", "components": [{"type": "Image"}]},
        {"name": "icon_gold", "components": [{"type": "Image"}]}]}]},
    {"name": "btns_bottom", "children": [
      {"name": "tf_ball_value", "components": [{"type": "Text"}]},
      {"name": "tf_quality_value", "children": [{"name": "tf_value", "components": [{"type": "Text"}]}]}]}]
})";

class GameHudTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        World::Get().Reset();
        RegisterEngineComponents();
        RegisterSceneWidgets();
        // Gives ball1 and sec1 one level each, which is why most tests start with the gold and its
        // background showing. A test that needs another start overwrites this string before it
        // calls Show.
        memory_prefs.SetString("UpgradeManager.data", "ball1=1;sec1=1");
    }
    void TearDown() override {
        World::Get().Reset();
        Tweens::Reset();
        GameFixture::TearDown();
    }
    // Reports template errors but still returns the component. errors.front() is evaluated only
    // when the expectation fails, so it is not reached with an empty list.
    GameHud* Show() {
        std::vector<std::string> errors;
        root = World::Get().SceneRoot().AddChild(
            Templates::Build(nlohmann::json::parse(kHudJson), "hud.json", &errors));
        EXPECT_TRUE(errors.empty()) << errors.front();
        return root->GetComponent<GameHud>();
    }
    Node* At(const char* path) const { return root->Find(path); }
    Text* TextAt(const char* path) const { return At(path)->GetComponent<Text>(); }
    bool Visible(const char* path) const { return At(path)->ActiveInHierarchy(); }
    float GoldAlpha() const { return TextAt("UI/ui_right/tf_gold")->style.color.a; }
    // The short text is judged by alpha alone, because its node may be inactive when the number is
    // too small to need it. viewBG is left out too, since it depends on sec1 and not on the gold
    // being shown.
    bool GoldShown() const {
        return GoldAlpha() == 1 && TextAt("UI/ui_right/tf_gold_short")->style.color.a == 1 &&
               Visible("UI/ui_right/icon_coin") && Visible("UI/ui_right/viewBG_first");
    }
    // Stricter than the opposite of GoldShown: both texts must be at alpha 0 and each of the
    // listed nodes inactive, including viewBG and the fraction text. With only part of the group
    // hidden, both helpers return false.
    bool GoldHidden() const {
        return GoldAlpha() == 0 && TextAt("UI/ui_right/tf_gold_short")->style.color.a == 0 &&
               !Visible("UI/ui_right/icon_coin") && !Visible("UI/ui_right/viewBG") &&
               !Visible("UI/ui_right/viewBG_first") && !Visible("UI/ui_right/tf_gold_sub") &&
               !Visible("UI/ui_right/tf_gold_short");
    }

    Node* root = nullptr;
};

TEST_F(GameHudTest, GoldFontSizeStepsWithTheTextLength) {
    GameHud* hud = Show();
    struct Case {
        int len;
        float size;
    };
    // The lengths sit on both sides of each step: 14 and 15, 16 and 17, 17 and 18, 18 and 19, 30
    // and 31. Moving a threshold by one character therefore fails at least one row.
    const Case cases[] = {{1, 50},       {14, 50}, {15, 45}, {16, 45},      {17, 40},
                          {18, 36.667f}, {19, 25}, {30, 25}, {31, 18.333f}, {40, 18.333f}};
    for (const auto& c : cases) {
        hud->SetLongGold(std::string(c.len, '9'));
        EXPECT_FLOAT_EQ(TextAt("UI/ui_right/tf_gold")->style.size, c.size) << c.len << " characters";
    }
    // Length counts 16-bit units, not bytes: fifteen "€" (3 bytes each) are 15 units.
    std::string euros;
    // The string is 45 bytes long, well past the 31 at which the table has dropped to 18.333, so a
    // count of bytes would miss the expected size.
    for (int i = 0; i < 15; ++i) euros += "\xE2\x82\xAC";
    hud->SetLongGold(euros);
    EXPECT_FLOAT_EQ(TextAt("UI/ui_right/tf_gold")->style.size, 45);
}

TEST_F(GameHudTest, WhileShownItIsTheWalletsDisplayAndFollowsItsEvents) {
    GameHud* hud = Show();
    EXPECT_EQ(GameHud::Instance(), hud);
    EXPECT_EQ(Links().gold_hud, hud);
    EXPECT_EQ(Links().production_hud, hud);
    EXPECT_EQ(TextAt("UI/ui_right/tf_gold")->text, "1");
    EXPECT_TRUE(GoldShown());
    EXPECT_TRUE(Visible("UI/ui_right/viewBG"));  // sec1 is bought
    EXPECT_FALSE(Visible("UI/ui_right/icon_gold"));
    EXPECT_TRUE(Visible("btns_bottom/tf_ball_value"));
    EXPECT_FALSE(Visible("btns_bottom/tf_quality_value"));  // quality1 not bought
    EXPECT_FALSE(hud->SecValueText().empty());

    GoldManager::GetInstance().SetGold(1234.5);
    StepFrames(70);  // the counter runs for a second
    // 1234.5 splits into the whole part "1,234" and the fraction 0.5, written "50%". The two
    // getters return their text even though the nodes for it are hidden at this amount, as the
    // table in the next test shows.
    EXPECT_EQ(TextAt("UI/ui_right/tf_gold")->text, "1,234");
    EXPECT_EQ(hud->GoldSubText(), "50%");
    EXPECT_EQ(hud->ShortGoldText(), "1.23K");

    const std::string sec_before = hud->SecValueText();
    // The link is replaced before the event is sent, so that the listener reads the new boost
    // state when it refreshes. Only a difference is checked, which keeps the test free of the
    // exact production figure.
    Links().boost_active = [] { return true; };
    GameHud::BoostChanged().Invoke();
    EXPECT_NE(hud->SecValueText(), sec_before);

    // Hiding the root has to clear the instance and both links and also end the event handling.
    // The same two kinds of change are then repeated, and the texts must stay as they were:
    // "1,234" and not 99,999.
    root->SetActive(false);
    EXPECT_EQ(GameHud::Instance(), nullptr);
    EXPECT_EQ(Links().gold_hud, nullptr);
    EXPECT_EQ(Links().production_hud, nullptr);
    const std::string sec_hidden = hud->SecValueText();
    Links().boost_active = [] { return false; };
    GameHud::BoostChanged().Invoke();
    GoldManager::GetInstance().SetGold(99999);
    StepFrames(70);
    EXPECT_EQ(TextAt("UI/ui_right/tf_gold")->text, "1,234");
    EXPECT_EQ(hud->SecValueText(), sec_hidden);
}

TEST_F(GameHudTest, OneGoldNumberWithTheShortAndFractionTextsOnlyWhereTheyAddSomething) {
    GameHud* hud = Show();
    struct Case {
        double gold;
        const char* fraction;  // "" when hidden
        const char* short_text;
    };
    // The rows bracket both switches: the fraction is still shown at 999.5 and gone at 1234.5,
    // while the short form is absent at 999999 and present at 1234567.5.
    const Case cases[] = {
        {0, "", ""},                           // the first game: "0", not "0 / 0 / 0%"
        {5.4, "40%", ""},                      // a fraction of a coin shows while gold is small
        {5, "", ""},                           // no "0%"
        {999.5, "50%", ""}, {1234.5, "", ""},  // "1,234": "1.23K" and "50%" would only repeat it
        {999999, "", ""},   {1234567.5, "", "1.23M"},
    };
    // One HUD goes through the rows in order, so each row also checks that leftovers are cleared.
    // For example, 5.4 turns the "40%" on and the next amount, 5, has to turn it off again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        GoldManager::GetInstance().SetGold(c.gold);
        StepFrames(70);
        const bool fraction = *c.fraction != 0, short_shown = *c.short_text != 0;
        EXPECT_EQ(Visible("UI/ui_right/tf_gold_sub"), fraction);
        if (fraction) {
            EXPECT_EQ(hud->GoldSubText(), c.fraction);
        }
        EXPECT_EQ(Visible("UI/ui_right/tf_gold_short"), short_shown);
        if (short_shown) {
            EXPECT_EQ(hud->ShortGoldText(), c.short_text);
        }
    }
}

TEST_F(GameHudTest, GoldWaitsForBall1AndHidesWithTheOverlay) {
    // Replaces the fixture's levels before the HUD is built, so it starts with neither ball1 nor
    // sec1.
    memory_prefs.SetString("UpgradeManager.data", "");
    GameHud* hud = Show();
    EXPECT_TRUE(GoldHidden());
    EXPECT_FALSE(Visible("btns_bottom/tf_ball_value"));

    GoldManager::GetInstance().SetGold(1e6);
    // An ASSERT, because the checks below mean nothing unless ball1 has really been bought.
    ASSERT_TRUE(UpgradeManager::Upgrade(UpgradeManager::kBall1));  // the upgrade model's change refreshes
    EXPECT_TRUE(GoldShown());
    EXPECT_FALSE(Visible("UI/ui_right/viewBG"));  // no sec1 yet
    EXPECT_TRUE(Visible("btns_bottom/tf_ball_value"));

    hud->SetOverlayHidden(true);
    EXPECT_FALSE(Visible("UI/ui_left"));
    EXPECT_TRUE(GoldHidden());
    // The overlay flag outranks the wallet's request. Once the overlay is lifted, the gold must
    // come back without another request.
    hud->SetGoldVisible(true);  // the wallet asking cannot show it through the overlay
    EXPECT_TRUE(GoldHidden());
    hud->SetOverlayHidden(false);
    EXPECT_TRUE(Visible("UI/ui_left"));
    EXPECT_TRUE(GoldShown());
}

TEST_F(GameHudTest, EndingTwoHidingSavesTheGoldPositionOnce) {
    GameHud* hud = Show();
    hud->SetEnding2Hidden(true);
    // The repeated call is the point of the test. If it saved the position again, it would store
    // kParkedGoldX over 120, and the restore below would leave the text parked.
    hud->SetEnding2Hidden(true);
    EXPECT_EQ(hud->GoldTextX(), GameHud::kParkedGoldX);
    EXPECT_FALSE(Visible("UI"));
    EXPECT_TRUE(hud->IsOverlayHidden());

    hud->SetEnding2Hidden(false);
    EXPECT_EQ(hud->GoldTextX(), 120);
    EXPECT_TRUE(Visible("UI/ui_right"));
    EXPECT_TRUE(Visible("UI/ui_left"));
    EXPECT_FALSE(hud->IsOverlayHidden());
    EXPECT_TRUE(GoldShown());

    // The second ending: parked and hidden, then only the production side comes back.
    hud->SetEnding2Hidden(true);
    // Brings the gold text back to 120 and shows the right side while the ending is still in
    // force, so ui_left stays hidden.
    hud->ShowEnding2ProductionHud();
    EXPECT_TRUE(hud->IsEnding2ProductionHud());
    EXPECT_EQ(hud->GoldTextX(), 120);
    EXPECT_TRUE(Visible("UI/ui_right"));
    EXPECT_FALSE(Visible("UI/ui_left"));
    EXPECT_TRUE(GoldShown());
    // Ends the production view as well. The position was already restored once, so this second
    // restore must leave it at 120.
    hud->SetEnding2Hidden(false);
    EXPECT_FALSE(hud->IsEnding2ProductionHud());
    EXPECT_TRUE(Visible("UI/ui_left"));
    EXPECT_EQ(hud->GoldTextX(), 120);
}

}  // namespace
}  // namespace wobble
