#include "scene/PopupCustom.h"

#include <gtest/gtest.h>

#include "platform/tween/Tween.h"
#include "platform/ui/Toggle.h"
#include "scene/CustomDataManager.h"
#include "tests/support/PopupTestWorld.h"
#include "tests/support/ScreenFixture.h"

namespace wobble {
namespace {

const char* const kKeys[] = {"custom_head", "custom_eye", "custom_body", "custom_etc"};

class PopupCustomTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        RegisterPetPopups();
    }
    // Stores a look and loads it, as the game screen does when it shows.
    void StoreLook(const int (&look)[4]) {
        for (int part = 0; part < 4; ++part) memory_prefs.SetInt(kKeys[part], look[part]);
        CustomDataManager::GetInstance().LoadCustom();
    }
    static Toggle* At(PopupCustom& popup, const char* group, int index) {
        Node* g = popup.node()->Find(group);
        return g && index < static_cast<int>(g->ChildCount()) ? g->Child(index)->GetComponent<Toggle>()
                                                              : nullptr;
    }
    // The indices of the items that are on, e.g. "3".
    static std::string ItemsOn(PopupCustom& popup) {
        Node* items = popup.node()->Find("go/items");
        std::string on;
        for (std::size_t i = 0; i < items->ChildCount(); ++i)
            if (items->Child(i)->GetComponent<Toggle>()->isOn())
                on += (on.empty() ? "" : ",") + std::to_string(i);
        return on;
    }
    // The item shown as chosen while the tab of `part` is on.
    static int ShownItem(PopupCustom& popup, int part) {
        At(popup, "go/tabs", part)->SetIsOn(true);
        return PopupCustom::ActiveIndex(popup.node()->Find("go/items"));
    }
    // Opens the panel, looks at every tab, and closes it with OK.
    void OpenLookAndPressOk(const int (&look)[4]) {
        PopupCustom* popup = PopupCustom::Create();
        ASSERT_NE(popup, nullptr);
        Frames(12);
        // As it opens, the tab that is on shows its part's stored item, and only that one.
        const int tab = PopupCustom::ActiveIndex(popup->node()->Find("go/tabs"));
        ASSERT_GE(tab, 0);
        EXPECT_EQ(ItemsOn(*popup), std::to_string(look[tab])) << kKeys[tab];
        for (int part = 0; part < 4; ++part) EXPECT_EQ(ShownItem(*popup, part), look[part]) << kKeys[part];
        Tap(*popup->node(), "go/btn_close");
        Frames(6);
        EXPECT_FALSE(popup->node()->ActiveInHierarchy());
    }
    void ExpectStored(const int (&look)[4]) {
        for (int part = 0; part < 4; ++part)
            EXPECT_EQ(memory_prefs.GetInt(kKeys[part]), look[part]) << kKeys[part];
    }
};

TEST_F(PopupCustomTest, FirstOpenAndOkKeepTheStoredLook) {
    // A stored look in every part, each away from the template's default item; and the defaults.
    const struct {
        const char* name;
        int look[4];
    } cases[] = {
        {"head only", {3, 0, 0, 0}},  {"eye only", {0, 5, 0, 0}},   {"body only", {0, 0, 7, 0}},
        {"extra only", {0, 0, 0, 2}}, {"every part", {6, 1, 4, 7}}, {"the defaults", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh run: a new panel and no look in memory.
        test::ResetGameState();
        Tweens::Reset();
        test::ResetPopupWorld();
        memory_prefs.DeleteAll();
        StoreLook(c.look);
        OpenLookAndPressOk(c.look);
        ExpectStored(c.look);
        // Once more in the same run: the panel is reused with the toggles as they were left.
        OpenLookAndPressOk(c.look);
        ExpectStored(c.look);
    }
}

TEST_F(PopupCustomTest, APickIsSavedAndALookChangedElsewhereIsShownOnTheNextOpen) {
    StoreLook({2, 2, 2, 2});
    PopupCustom* popup = PopupCustom::Create();
    Frames(12);
    Tap(*popup->node(), "go/tabs/tab_eye");
    Tap(*popup->node(), "go/items/item_7");  // a new eye
    EXPECT_EQ(memory_prefs.GetInt("custom_eye"), 6);
    Tap(*popup->node(), "go/btn_close");
    Frames(6);

    // A full reset puts the look back to the defaults while the panel keeps its old toggles.
    StoreLook({0, 0, 0, 0});
    OpenLookAndPressOk({0, 0, 0, 0});
    ExpectStored({0, 0, 0, 0});
}

TEST_F(PopupCustomTest, ALookOutsideTheItemsOpensThePanelAndIsLeftAsItIs) {
    for (int value : {-3, 8, 1000}) {
        SCOPED_TRACE(value);
        CustomDataManager::GetInstance().customData.SetHead(value);  // in memory only, past any read check
        PopupCustom* popup = PopupCustom::Create();
        ASSERT_NE(popup, nullptr);
        Frames(12);
        EXPECT_EQ(ItemsOn(*popup).find(','), std::string::npos);  // at most one item shows as chosen
        Tap(*popup->node(), "go/btn_close");
        Frames(6);
        EXPECT_EQ(CustomDataManager::GetInstance().customData.Head(), value);
    }
}

}  // namespace
}  // namespace wobble
