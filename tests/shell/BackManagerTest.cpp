/*
 * Checks which popup or screen answers the back key when several are open. Entries form a stack of
 * node handles with actions, and a press runs the action of the newest live one, or raises an
 * event when none is left. Popups join and leave the stack by themselves, while screens add and
 * remove their own entry. World, input and stack are shared by the whole process, so they are
 * reset before and after each test.
 */
#include "shell/BackManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"
#include "shell/PopupBase.h"
#include "shell/PopupManager.h"
#include "tests/support/PopupTestWorld.h"

namespace wobble {
namespace {

class BackManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        ResetAll();
    }
    void TearDown() override {
        ResetAll();
        Log::SetQuiet(false);
    }
    static void ResetAll() { test::ResetPopupWorld(); }
    static void Frame() { test::StepPopupFrame(); }
    static void PressBack() {
        Input::Get().BackKey();
        Frame();
    }
    // A popup built in code that counts its closes; it registers as soon as it is live.
    PopupBase* MakePopup(const std::string& name, bool use_back = true) {
        Node* n = World::Get().PersistentRoot().CreateChild(name);
        auto* p = n->AddComponent<PopupBase>();
        p->useBackButton = use_back;
        // The name is copied into the listener, as the parameter may be a temporary that is gone
        // by the time the popup closes.
        p->OnClose.Add([this, name] { closed.push_back(name); });
        return p;
    }
    static bool Visible(PopupBase* p) { return p->node()->ActiveInHierarchy(); }
    void CountEmpty() {
        empty_connection = BackManager::GetInstance().OnBackListEmpty.Add([this] { ++empties; });
    }

    std::vector<std::string> closed;
    int empties = 0;
    // Declared after the counter its listener writes to, so it is destroyed first.
    ScopedConnection empty_connection;
};

TEST_F(BackManagerTest, EachPressClosesOnlyTheTopmostPopup) {
    CountEmpty();
    PopupBase* first = MakePopup("first");
    PopupBase* second = MakePopup("second");
    Frame();  // no key, no reaction
    EXPECT_TRUE(closed.empty());

    PressBack();
    EXPECT_EQ(closed, (std::vector<std::string>{"second"}));
    EXPECT_TRUE(Visible(first));
    EXPECT_FALSE(Visible(second));
    EXPECT_EQ(BackManager::GetInstance().List(), (std::vector<NodeHandle>{first->handle()}));
    // A frame without a new key: the earlier press must be used up and not close the next popup.
    Frame();
    EXPECT_TRUE(Visible(first));  // one press, one popup

    PressBack();
    EXPECT_EQ(closed, (std::vector<std::string>{"second", "first"}));
    // Closing the last popup does not raise the empty event; that takes one more press on the
    // empty stack.
    EXPECT_EQ(empties, 0);
    PressBack();
    EXPECT_EQ(empties, 1);
}

TEST_F(BackManagerTest, BackWithNothingOpenRaisesTheEmptyEvent) {
    CountEmpty();  // the main screen subscribing is what creates the stack
    Node* manager = World::Get().PersistentRoot().Find(BackManager::kObjectName);
    ASSERT_NE(manager, nullptr);
    Frame();
    EXPECT_EQ(empties, 0);
    PressBack();
    EXPECT_EQ(empties, 1);
    // The same node is found again, so a press with nothing open neither removes nor replaces the
    // manager.
    EXPECT_EQ(World::Get().PersistentRoot().Find(BackManager::kObjectName), manager);
}

TEST_F(BackManagerTest, PopupIgnoringBackSwallowsTheKey) {
    CountEmpty();
    PopupBase* below = MakePopup("below");
    // The sticky popup is on top and refuses back, yet it still takes the key: the popup below
    // stays open and the stack does not count as empty.
    PopupBase* sticky = MakePopup("sticky", false);
    PressBack();
    PressBack();
    EXPECT_TRUE(Visible(below));
    EXPECT_TRUE(Visible(sticky));
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(empties, 0);

    // Closing it directly works whatever its back setting, and puts the lower popup on top for the
    // next press.
    sticky->Close();  // its own button
    PressBack();
    EXPECT_EQ(closed, (std::vector<std::string>{"sticky", "below"}));
}

TEST_F(BackManagerTest, EntriesWhoseNodeIsGoneAreSkippedAndDropped) {
    CountEmpty();
    PopupBase* popup = MakePopup("popup");
    // A screen registered a plain node and was destroyed without unregistering.
    Node* screen = World::Get().SceneRoot().CreateChild("screen");
    int screen_backs = 0;
    BackManager::GetInstance().AddEvent(screen->Handle(), [&] { ++screen_backs; });
    screen->Destroy();
    // The dead entry lies above the popup but does not cost a press: this single key passes over
    // it and closes the popup.
    PressBack();
    EXPECT_EQ(screen_backs, 0);
    EXPECT_EQ(closed, (std::vector<std::string>{"popup"}));
    EXPECT_FALSE(Visible(popup));
    EXPECT_TRUE(BackManager::GetInstance().List().empty());
    PressBack();
    EXPECT_EQ(empties, 1);
}

TEST_F(BackManagerTest, AddingANodeAgainMovesItToTheTopWithItsNewAction) {
    auto& back = BackManager::GetInstance();
    Node* a = World::Get().SceneRoot().CreateChild("a");
    Node* b = World::Get().SceneRoot().CreateChild("b");
    std::vector<std::string> calls;
    back.AddEvent(a->Handle(), [&] { calls.push_back("a-old"); });
    back.AddEvent(b->Handle(), [&] { calls.push_back("b"); });
    back.AddEvent(a->Handle(), [&] { calls.push_back("a-new"); });
    // The top is the end of the list. Adding a, b, a gives b, a and not three entries, and the old
    // action of a is gone.
    EXPECT_EQ(back.List(), (std::vector<NodeHandle>{b->Handle(), a->Handle()}));
    PressBack();
    // A press runs a screen's action but leaves its entry in place, so a must be removed before b
    // can get the key. For the same reason b is still listed at the end.
    back.RemoveEvent(a->Handle());
    back.RemoveEvent(a->Handle());  // twice is harmless
    PressBack();
    EXPECT_EQ(calls, (std::vector<std::string>{"a-new", "b"}));
    EXPECT_EQ(back.List(), (std::vector<NodeHandle>{b->Handle()}));
}

}  // namespace
}  // namespace wobble
