/*
 * Drives the gift popup, mostly through taps, and checks when it leads on to the fever popup. Both
 * popups are reached through their static pop pointers, which read null while nothing is open.
 * Closing without sharing leads to a fever when the stored fever time is zero; sharing leads to
 * one when the last fever is ten minutes back, but not when it is one minute back. The faked share
 * sheet answers some frames after the tap, so the outcome of a share is read after running frames.
 */
#include "services/PopupGift.h"

#include <gtest/gtest.h>

#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "scene/Pet.h"
#include "scene/SceneGame.h"
#include "tests/fever/FeverTestWorld.h"

namespace wobble {
namespace {

class PopupGiftTest : public test::FeverTestWorld {
protected:
    // Looks the button up afresh on each call and gives null once the popup is gone, so a caller
    // may dereference it only while the popup is known to be open.
    Button* ShareButton() {
        Node* n = PopupGift::pop ? PopupGift::pop->node()->Find("pop_gift/btn_share") : nullptr;
        return n ? n->GetComponent<Button>() : nullptr;
    }
    // The stored time is in milliseconds: 10 minutes ago is now_ms - 600000.
    static void HadAFeverMinutesAgo(double minutes, double now_ms) {
        GameData::SetTimeFever(now_ms - minutes * 60000);
    }
};

TEST_F(PopupGiftTest, ClosingWithoutSharingOpensOnlyTheVeryFirstFever) {
    const struct {
        const char* why;
        bool had_fever;
        const char* close_by;
    } cases[] = {
        {"a new player, close button", false, "pop_gift/btn_close"},
        {"a new player, the dim", false, "btn_dimmed"},
        {"after a fever, close button", true, "pop_gift/btn_close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // One hour back stands for a player who has had a fever; zero stands for one who never
        // had.
        GameData::SetTimeFever(c.had_fever ? static_cast<double>(clock.UtcNowMs()) - 3600e3 : 0);
        // Both the loaded marks and their saved key are dropped, so no case starts with tutorial
        // marks left by the one before.
        TutorialMarks::Unload();
        memory_prefs.DeleteKey("tutori_newMark");
        analytics.events.clear();
        PopupGift* gift = PopupGift::Create();
        ASSERT_NE(gift, nullptr);
        EXPECT_EQ(PopupGift::pop, gift);
        Frames(8);
        Tap(*gift->node(), c.close_by);
        EXPECT_EQ(PopupGift::pop, nullptr);
        // The two sides must agree in both directions: a new player gets the fever popup, and a
        // player with an earlier fever must not.
        EXPECT_EQ(PopupFever::pop != nullptr, !c.had_fever);
        const std::vector<std::string> first = {"popShere", "popShere-close", "firstFever"};
        const std::vector<std::string> later = {"popShere", "popShere-close"};
        EXPECT_EQ(analytics.events, c.had_fever ? later : first);
        // A fever popup left open would make the next case see a non-null pointer, so it is closed
        // and given frames to finish.
        if (PopupFever::pop) PopupFever::pop->Close();
        Frames(8);
    }
}

TEST_F(PopupGiftTest, ASharedPageStartsTheFeverAndACancelledOneChangesNothing) {
    const double now = static_cast<double>(clock.UtcNowMs());
    HadAFeverMinutesAgo(10, now);
    PopupGift* gift = PopupGift::Create();
    ASSERT_NE(gift, nullptr);
    Frames(8);
    share.answer = false;
    Tap(*gift->node(), "pop_gift/btn_share");
    ASSERT_EQ(share.urls.size(), 1u);
    EXPECT_EQ(share.urls[0], Services::Settings().share_url);
    // The lock is set by the press itself, before the sheet has answered.
    EXPECT_TRUE(gift->ShareLocked());
    EXPECT_FALSE(ShareButton()->interactable);
    Frames(2);  // the sheet answered: cancelled
    EXPECT_EQ(PopupGift::pop, gift);
    EXPECT_EQ(PopupFever::pop, nullptr);
    // A cancelled share must not touch the stored time, or it would restart the cooldown without
    // giving a fever.
    EXPECT_DOUBLE_EQ(GameData::TimeFever(), now - 10 * 60000);
    // Locked for two seconds: a second press opens no second sheet.
    gift->OnClickShare();
    EXPECT_EQ(share.urls.size(), 1u);
    // These frames have to outlast the lock, otherwise the next tap would be swallowed like the
    // press above.
    Frames(40);
    EXPECT_FALSE(gift->ShareLocked());
    share.answer = true;
    Tap(*gift->node(), "pop_gift/btn_share");
    Frames(2);
    EXPECT_EQ(PopupGift::pop, nullptr);
    ASSERT_NE(PopupFever::pop, nullptr);
    // Three presses are counted: the cancelled one, the one made while locked and the shared one.
    // The event is therefore logged even when the lock stops the sheet.
    EXPECT_EQ(Count("popShere-click"), 3);
}

TEST_F(PopupGiftTest, ASharedPageDuringTheCooldownOpensNoFever) {
    // One minute is still inside the cooldown, while the ten minutes of the test above are past
    // it.
    HadAFeverMinutesAgo(1, static_cast<double>(clock.UtcNowMs()));
    PopupGift* gift = PopupGift::Create();
    ASSERT_NE(gift, nullptr);
    Frames(8);
    Node* view = gift->node()->Find("pop_gift/view_fever");
    ASSERT_NE(view, nullptr);
    // View 0 is the waiting state and view 1 must stay hidden with it.
    EXPECT_TRUE(view->Find("@view_fever_0")->ActiveSelf());
    EXPECT_FALSE(view->Find("@view_fever_1")->ActiveSelf());
    Tap(*gift->node(), "pop_gift/btn_share");
    Frames(2);
    EXPECT_EQ(PopupFever::pop, nullptr);
    EXPECT_EQ(Count("fever"), 0);
}

TEST_F(PopupGiftTest, TheGiftButtonOpensThePopupOnlyBetweenActivities) {
    memory_prefs.SetInt("isClear", 4);  // past the lessons, which keep the gift hidden at first
    Node* root = World::Get().SceneRoot().CreateChild("game");
    root->CreateChild("scrollview")->CreateChild("area")->CreateChild("pet")->AddComponent<Pet>();
    Node* gift = root->CreateChild("btns_bottom")->CreateChild("btn_more");
    gift->size = {104, 104};
    gift->AddComponent<Image>();
    gift->AddComponent<Button>();
    auto* game = root->AddComponent<SceneGame>();
    // With an activity running the same tap must do nothing; only the state differs between the
    // two taps.
    game->state_game = GameState::BALL;
    Tap(*root, "btns_bottom/btn_more");
    EXPECT_EQ(PopupGift::pop, nullptr);
    game->state_game = GameState::NONE;
    // Cleared so that the exact list below holds just what the second tap logs, in order: the
    // button first, then the popup.
    analytics.events.clear();
    Tap(*root, "btns_bottom/btn_more");
    EXPECT_NE(PopupGift::pop, nullptr);
    EXPECT_EQ(analytics.events, (std::vector<std::string>{"game-gift", "popShere"}));
}

}  // namespace
}  // namespace wobble
