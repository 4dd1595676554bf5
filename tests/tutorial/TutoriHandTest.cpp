/*
 * Opens a real game screen from a prepared save and checks how the tutorial drives the bottom bar.
 * Open writes the marks and gold before the screen starts, frames let the tutorial choose its
 * phase and lesson, and the helpers then read the bar's buttons. The table of cases covers which
 * save leads to which lesson. The single tests follow one lesson through taps, an open upgrade
 * screen, a hidden game screen or marks outside the table.
 */
#include "tutorial/TutoriHand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "progression/PopupUpgrade.h"
#include "scene/BallGame.h"
#include "scene/SceneGame.h"
#include "tests/support/GameSceneFixture.h"
#include "tutorial/PopupTutorialPremium.h"
#include "tutorial/TutorialMarks.h"

namespace wobble {
namespace {

// The nine buttons the phases show and hide.
constexpr const char* kPhased[] = {"custom", "food", "washing", "ball", "cycling", "more", "shop2", "escape", "purchase2"};

// Builds the saved form of the marks: one 1 or 0 for each index up to kMarkCount, separated by
// commas, with 1 for a finished mark. {0, 2} starts 1,0,1,0. Indexes outside the table are left
// out without an error.
std::string MarkText(const std::vector<int>& done) {
    std::string text;
    for (int i = 0; i < TutoriHand::kMarkCount; ++i) {
        if (i) text += ',';
        text += std::find(done.begin(), done.end(), i) != done.end() ? '1' : '0';
    }
    return text;
}

class TutoriHandTest : public test::GameSceneFixture {
protected:
    // The marks and gold must be stored before OpenGame, so that the screen starts from them.
    // Events logged while opening are dropped, so a test sees just what happened afterwards.
    void Open(int stage, const std::vector<int>& marks, const std::string& upgrades, const std::string& gold) {
        memory_prefs.SetString("tutori_newMark", MarkText(marks));
        memory_prefs.SetString("GoldManager.gold", gold);
        OpenGame(stage, upgrades);
        analytics.events.clear();
    }
    Node* Bar(const std::string& name) const { return game->node()->Find("btns_bottom/btn_" + name); }
    std::set<std::string> Shown() const {
        std::set<std::string> shown;
        for (const char* b : kPhased)
            if (Bar(b)->ActiveSelf()) shown.insert(b);
        return shown;
    }
    // Looks at interactable alone, so hidden buttons count as well. The key button is checked in
    // addition to the nine phased ones.
    bool AllPressable() const {
        for (const char* b : {"custom", "food", "washing", "ball", "cycling", "more", "shop2", "escape", "key",
                              "purchase2"})
            if (!Bar(b)->GetComponent<Button>()->interactable) return false;
        return true;
    }
    TutoriHand& tutorial() { return TutoriHand::GetInstance(); }
};

// One save and what it should lead to. marks lists the finished mark indexes, and upgrades holds
// name=level pairs separated by semicolons. stage_after differs from stage when opening the screen
// moves the save on, as in first_three_bought, which goes from 1 to 2.
struct LessonCase {
    const char* name;
    int stage;
    std::vector<int> marks;
    const char* upgrades;
    const char* gold;
    bool fever_cooling;
    std::set<std::string> shown;  // after the first ticks
    const char* lesson;
    int stage_after;
};

// GoogleTest finds this by its name and signature and prints the case's name in its messages in
// place of the raw bytes of the struct.
void PrintTo(const LessonCase& c, std::ostream* os) {
    *os << c.name;
}

class TutoriHandLessons : public TutoriHandTest, public ::testing::WithParamInterface<LessonCase> {};

const std::set<std::string> kPhase4 = {"custom", "food", "washing", "ball", "cycling", "shop2"};
// Phase 4 plus more, escape and purchase2.
const std::set<std::string> kPhase5 = {"custom", "food", "washing", "ball", "cycling", "more", "shop2", "escape", "purchase2"};

// Which buttons a save shows and which lesson it gets, stage by stage.
TEST_P(TutoriHandLessons, ShowTheButtonsOfTheirPhaseAndOneLesson) {
    const LessonCase& c = GetParam();
    Open(c.stage, c.marks, c.upgrades, c.gold);
    // Stamps the fever time with the present, so fever is not ready. The same marks and upgrades
    // without this get feverTutori in fever_ready; here the escape lesson has its turn.
    if (c.fever_cooling) GameData::SetTimeFever(GameData::GetTime());
    Frames(4);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(tutorial().state, c.lesson);
    EXPECT_EQ(GameData::IsClear(), c.stage_after);
    // Each off look shows exactly while its button is hidden.
    for (const char* b : {"custom", "food", "washing", "ball", "cycling", "more"})
        EXPECT_EQ(game->node()->Find(std::string("btns_bottom/btn_") + b + "_off")->ActiveSelf(), !Bar(b)->ActiveSelf())
            << b;
}

// Neighbouring cases differ by little, to pin down what decides: with ball1 bought, 0 gold leads
// to the ball lesson and 5 gold to the upgrade lesson. The final lambda turns each name into part
// of the test's name, so names must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Stages, TutoriHandLessons,
    ::testing::Values(
        LessonCase{"fresh", 1, {}, "", "1", false, {}, "tutoriCustom", 1},
        LessonCase{"customised", 1, {30, 31, 32, 33, 34}, "", "1", false, {"shop2"}, "tutoriUpgradeFull", 1},
        LessonCase{"ball_for_gold", 1, {31}, "ball1=1", "0", false, {"ball", "shop2"}, "tutoriBallGuid", 1},
        LessonCase{"sec1_affordable", 1, {31}, "ball1=1", "5", false, {"ball", "shop2"}, "tutoriUpgrade", 1},
        LessonCase{"first_three_bought", 1, {31}, "ball1=1;sec1=1;quality1=1", "0", false, kPhase4, "cycleTutori", 2},
        LessonCase{"before_premium", 2, {31}, "ball1=1;sec1=1;quality1=1", "0", false, kPhase4, "cycleTutori", 2},
        LessonCase{"fever_ready", 2, {15, 31}, "ball1=1;sec1=1;quality1=1", "0", false, kPhase5, "feverTutori", 2},
        LessonCase{"escape_affordable", 2, {15, 31}, "ball1=1;sec1=1;quality1=1", "2000", true, kPhase5, "tutori999", 2},
        LessonCase{"key_shop", 5, {15, 31}, "ball1=1;sec1=1;quality1=1", "0", false,
                   {"custom", "food", "washing", "ball", "cycling", "more", "shop2", "purchase2"}, "tutoriKey", 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TutoriHandTest, TheUpgradeScreenHoldsThePhaseUntilItCloses) {
    Open(1, {30, 31, 32, 33, 34}, "", "1");
    Frames(2);
    ASSERT_EQ(Shown(), std::set<std::string>{"shop2"});
    Tap(*game->node(), "btns_bottom/btn_shop2");
    ASSERT_NE(PopupUpgrade::pop, nullptr);
    // Bought inside the screen: the ball lesson waits, and the bar does not change under the screen.
    ASSERT_TRUE(UpgradeManager::Upgrade(UpgradeManager::kBall1));
    // Several frames pass with the screen open, enough for the tutorial to have reacted if the
    // popup did not hold it back.
    Frames(6);
    EXPECT_FALSE(Bar("ball")->ActiveSelf());
    EXPECT_EQ(tutorial().Overlay(), nullptr);
    PopupUpgrade::pop->Close();
    Frames(4);
    EXPECT_TRUE(Bar("ball")->ActiveSelf());
    ASSERT_NE(tutorial().Overlay(), nullptr);
    EXPECT_NE(tutorial().Hand(), nullptr);
}

TEST_F(TutoriHandTest, TheBallLessonsOverlayStartsTheBallGameAndTheHintFollowsTheTosses) {
    Open(1, {31}, "ball1=1", "0");
    Frames(2);
    Node* overlay = tutorial().Overlay();
    ASSERT_NE(overlay, nullptr);
    // While the overlay is up the other buttons are locked; tapping the overlay must both unlock
    // them and start the ball game.
    EXPECT_FALSE(Bar("shop2")->GetComponent<Button>()->interactable);
    Tap(*game->node(), "mc_tutori_full");
    EXPECT_EQ(tutorial().Overlay(), nullptr);
    EXPECT_TRUE(Bar("shop2")->GetComponent<Button>()->interactable);
    EXPECT_EQ(game->State(), GameState::BALL);
    Frames(25);  // the first toss comes after a second
    EXPECT_NE(tutorial().BallHint(), nullptr);
    // A game that reached 60 ends the hint for good; the hint never shows while the upgrade hint is wanted.
    BallGame::score = TutoriHand::kBallLessonScore;
    // Removing the hint at this score is what stores the mark, and the stored mark then keeps
    // TutoriBall from showing the hint again.
    tutorial().RemoveTutoriBall();
    EXPECT_TRUE(TutorialMarks::Get(TutoriHand::kMarkBall));
    tutorial().TutoriBall();
    EXPECT_EQ(tutorial().BallHint(), nullptr);
}

// No lesson can leave the player stuck: hiding the screen mid-lesson, or in the premium lesson's fill,
// leaves every button pressable and runs no late step.
TEST_F(TutoriHandTest, AnAbandonedLessonLeavesTheButtonsPressable) {
    Open(2, {31}, "ball1=1;sec1=1;quality1=1", "0");
    Frames(2);
    ASSERT_TRUE(tutorial().TryOpenTutoriPremium());
    EXPECT_FALSE(tutorial().TryOpenTutoriPremium());  // once a run
    ASSERT_NE(PopupTutorialPremium::pop, nullptr);
    // Finishing the popup starts the timed fill, during which the buttons stay locked. Hiding the
    // screen at this point is the worst moment to abandon the lesson.
    PopupTutorialPremium::pop->OnDone();
    EXPECT_FALSE(AllPressable());
    game->node()->SetActive(false);
    // Long enough for the late steps of the fill to have run if hiding the screen had not
    // cancelled them.
    Frames(50);
    EXPECT_EQ(PopupTutorialPremium::pop, nullptr);
    EXPECT_TRUE(std::none_of(analytics.events.begin(), analytics.events.end(),
                             [](const std::string& e) { return e.rfind("game-cicle", 0) == 0; }));
    EXPECT_LT(game->hunger, SceneGame::kPremiumAbove);  // nothing filled the bars late
    game->node()->SetActive(true);
    Frames(2);
    EXPECT_TRUE(AllPressable());
    // The lesson is offered again in the new showing, and never once the first premium can was made.
    EXPECT_TRUE(tutorial().TryOpenTutoriPremium());
    PopupTutorialPremium::pop->Close();
    // Clears the running lesson first, so that the refusal below comes from the stored mark and
    // not from a lesson still open.
    tutorial().Remove();
    TutorialMarks::Set(TutoriHand::kMarkPremiumCan);
    EXPECT_FALSE(tutorial().TryOpenTutoriPremium());
}

TEST_F(TutoriHandTest, MarksOutsideTheTableReadAsPendingAndAreNeverStored) {
    Open(4, {}, "", "0");
    // The nearest indexes on either side of the table: one before the first and one past the last.
    for (int i : {-1, TutoriHand::kMarkCount}) {
        EXPECT_TRUE(TutoriHand::IsEnable(i));
        TutoriHand::SaveEnable(i);
        EXPECT_TRUE(TutoriHand::IsEnable(i));
    }
    TutoriHand::SaveEnable(TutoriHand::kMarkCount - 1);
    EXPECT_FALSE(TutoriHand::IsEnable(TutoriHand::kMarkCount - 1));
    // Compares the whole stored text, so a write for either outside index would show up as a
    // changed or extra entry.
    EXPECT_EQ(memory_prefs.GetString("tutori_newMark"), MarkText({TutoriHand::kMarkCount - 1}));
}

}  // namespace
}  // namespace wobble
