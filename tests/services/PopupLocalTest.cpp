/*
 * Checks the language picker and the component that shows one child per language. The fixture
 * loads the real assets and resets the shared singletons around each test, since language, popup
 * stack and scene all outlive a single test. A tap goes from the input queue through a world frame
 * to the picker, which stores the language code, switches the language and closes. The fixture's
 * counter, fed by the language change signal, tells a real switch from a repeated choice.
 */
#include "services/PopupLocal.h"

#include <gtest/gtest.h>

#include "platform/Assets.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/EngineComponents.h"
#include "services/LocalizingManager.h"
#include "shell/BackManager.h"
#include "shell/PopupManager.h"
#include "tests/support/GameFixture.h"

namespace wobble {
namespace {

class PopupLocalTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The asset directory is global, so the old one is kept and put back in TearDown.
        saved_assets_ = Assets::Dir();
        Assets::SetDir(std::string(WOBBLE_SOURCE_DIR) + "/assets");
        RegisterEngineComponents();
        PopupLocal::Register();
        LocalizingManager::Reset();
        PopupManager::Reset();
        BackManager::Reset();
        World::Get().Reset();
        Input::Get().Reset();
        // The handler captures this, so the connection must not outlive the fixture.
        changes_ = LocalizingManager::OnLanguageChanged.Add([this] { ++language_changes; });
    }
    void TearDown() override {
        // Disconnected before the resets below, so that none of them can still reach the counter.
        changes_.Disconnect();
        PopupManager::Reset();
        BackManager::Reset();
        World::Get().Reset();
        LocalizingManager::Reset();
        Assets::SetDir(saved_assets_);
        GameFixture::TearDown();
    }
    // One frame is input begin, world update by 1/60 second, input end, world end. Frames(30) is
    // thus half a second, enough for the entry animation to finish before a tap is aimed.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Input::Get().BeginFrame();
            World::Get().Update(1.0f / 60);
            Input::Get().EndFrame();
            World::Get().EndFrame();
        }
    }
    // A real tap on an element of the picker, where it is drawn once the entry animation ended.
    void Tap(PopupLocal& popup, const std::string& path) {
        Node* n = popup.node()->Find(path);
        // The centre of the dim is covered by the panel, so a tap there would hit the panel; other
        // elements are touched at their own origin in world space.
        ASSERT_NE(n, nullptr) << path;
        // The dim lies under the panel: touch it near the bottom corner.
        const Vec2 at = path == "btn_dimmed" ? Vec2{-300, -540} : n->LocalToWorld({0, 0});
        // Press and release are both queued before the one frame that handles them.
        Input::Get().PointerDown(1, at);
        Input::Get().PointerUp(1, at);
        Frames(1);
    }
    int language_changes = 0;

private:
    std::string saved_assets_;
    ScopedConnection changes_;
};

TEST_F(PopupLocalTest, ChoosingALanguageStoresItAndCloses) {
    LocalizingManager::SetLanguage("en");
    // Setting the starting language may itself raise the signal, so counting starts here.
    language_changes = 0;
    PopupLocal* popup = PopupLocal::Create();
    ASSERT_NE(popup, nullptr);
    Frames(30);
    EXPECT_FALSE(popup->picked);
    Tap(*popup, "pop_local/btn_cn");
    EXPECT_TRUE(popup->picked);
    // The popup is read after it closed, so closing has to hide it rather than destroy it.
    EXPECT_FALSE(popup->node()->ActiveInHierarchy());
    EXPECT_EQ(memory_prefs.GetString("option_localizing"), "zh-cn");
    EXPECT_EQ(LocalizingManager::GetCurrentLanguage(), "zh-cn");
    EXPECT_EQ(language_changes, 1);

    // The same language again is stored but changes nothing.
    popup = PopupLocal::Create();
    Frames(30);
    EXPECT_FALSE(popup->picked);
    // The choice still counts as picked, but the counter stays at 1 because the language was
    // already zh-cn.
    Tap(*popup, "pop_local/btn_cn");
    EXPECT_TRUE(popup->picked);
    EXPECT_EQ(language_changes, 1);
}

TEST_F(PopupLocalTest, GreekStoresGrAndClosingWithoutAChoicePicksNothing) {
    PopupLocal* popup = PopupLocal::Create();
    Frames(30);
    Tap(*popup, "pop_local/btn_gr");
    EXPECT_EQ(memory_prefs.GetString("option_localizing"), "gr");
    for (const char* way : {"btn_dimmed", "pop_local/btn_close", "back"}) {
        // Put back for each way out, so a way that wrongly stores something shows up in its own
        // round.
        memory_prefs.SetString("option_localizing", "gr");
        popup = PopupLocal::Create();
        Frames(30);
        if (std::string(way) == "back") {
            Input::Get().BackKey();
            Frames(1);
        } else {
            Tap(*popup, way);
        }
        EXPECT_FALSE(popup->picked) << way;
        EXPECT_FALSE(popup->node()->ActiveInHierarchy()) << way;
        EXPECT_EQ(memory_prefs.GetString("option_localizing"), "gr") << way;
    }
}

TEST_F(PopupLocalTest, VariantSwitcherShowsTheCurrentLanguageOrEnglish) {
    Node* title = World::Get().SceneRoot().CreateChild("title");
    Node* en = title->CreateChild("@Title_EN");
    Node* ja = title->CreateChild("@title_ja");
    Node* plain = title->CreateChild("shadow");
    // The language is set before the component is added, so the first check covers the choice made
    // when it starts, and the later ones cover the signal.
    LocalizingManager::SetLanguage("ja");
    title->AddComponent<LocalizingObject>();
    EXPECT_TRUE(ja->ActiveSelf());
    EXPECT_FALSE(en->ActiveSelf());
    LocalizingManager::SetLanguage("ko");  // no Korean variant
    EXPECT_TRUE(en->ActiveSelf());
    EXPECT_FALSE(ja->ActiveSelf());
    // A child without the @ prefix is not a variant and must never be switched off.
    EXPECT_TRUE(plain->ActiveSelf());
    title->SetActive(false);
    LocalizingManager::SetLanguage("ja");  // hidden: no reaction until shown again
    EXPECT_TRUE(en->ActiveSelf());
    title->SetActive(true);
    EXPECT_TRUE(ja->ActiveSelf());
    // The code is what follows the last part of an @ name, in lower case; a name without the @
    // gives an empty code and so takes no part in the switching.
    EXPECT_EQ(LocalizingObject::VariantCode("@logo_zh-CN"), "zh-cn");
    EXPECT_EQ(LocalizingObject::VariantCode("logo_en"), "");
}

}  // namespace
}  // namespace wobble
