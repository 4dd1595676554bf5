/*
 * Runs the splash screen from its start until it asks for the title, under different scripted
 * answers from the ad network, and checks small pieces of the first launch by themselves. The
 * splash tests build their node tree from JSON, choose a scenario, and then step the loop and the
 * world together, measuring in game time. The remaining tests cover the progress arithmetic, the
 * angle of the title's eye, blank names and the saved tutorial marks.
 */
#include <gtest/gtest.h>

#include "platform/SimAdNetwork.h"
#include "platform/SimScenario.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/EngineComponents.h"
#include "services/LocalizingManager.h"
#include "shell/GameSceneManager.h"
#include "shell/SceneCreate.h"
#include "shell/SceneSplash.h"
#include "shell/SceneTitle.h"
#include "tests/support/GameFixture.h"
#include "tutorial/TutorialMarks.h"

namespace wobble {
namespace {

class SplashTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ServiceSet set;
        set.prefs = prefs;
        set.loop = &loop;
        set.clock = &clock;
        set.analytics = &analytics;
        set.ads = &ads;
        set.sim = &sim;
        // Installs the services again, now with the simulated ad network. The component types are
        // registered after the world is reset and before the template that names them is built.
        Services::Install(set);
        World::Get().Reset();
        RegisterEngineComponents();
        RegisterFirstLaunchScreens();
        LocalizingManager::UseTableText("key,en\nsplash_tip_1,Feed me\nsplash_tip_2,Wash me\n");
        const auto json = nlohmann::json::parse(R"({"name": "splash", "components": [{"type": "SceneSplash"}],
            "children": [{"name": "logo"},
                         {"name": "progress", "active": false, "children": [
                           {"name": "txt", "children": [{"name": "tip_1", "components": [{"type": "Text"}]},
                                                        {"name": "tip_2", "components": [{"type": "Text"}]}]},
                           {"name": "bar", "children": [{"name": "maskgroup", "children": [
                             {"name": "mask"}, {"name": "img_bar", "components": [{"type": "Image"}]}]}]}]}]})");
        std::vector<std::string> errors;
        World::Get().SceneRoot().AddChild(Templates::Build(json, "test", &errors));
        // Stops here with the first template error, before the splash lookup below can run into a
        // missing node.
        ASSERT_TRUE(errors.empty()) << errors[0];
        splash = World::Get().SceneRoot().Find("splash")->GetComponent<SceneSplash>();
    }
    void TearDown() override {
        // The world goes first, while the services its components were using are still installed.
        World::Get().Reset();
        LocalizingManager::Reset();
        GameFixture::TearDown();
    }
    // Frames until the splash asks for the title; the seconds of game time that took.
    double RunUntilTitle(double max_sec = 30) {
        // The loop carries the services' time and the world update drives the splash, so both move
        // by the same sixtieth. The cap ends the run when the splash never finishes; callers check
        // the step themselves.
        const double start = loop.Time();
        while (splash->CurrentStep() != SceneSplash::Step::Done && loop.Time() - start < max_sec) {
            loop.Step(1.0 / 60);
            World::Get().Update(1.0f / 60);
        }
        return loop.Time() - start;
    }
    // Times the progress step alone, from the first frame that finds the splash in it until Done.
    // Returns -1 when that step was never seen.
    double ProgressSeconds() {
        double started = -1;
        const double start = loop.Time();
        while (splash->CurrentStep() != SceneSplash::Step::Done && loop.Time() - start < 30) {
            if (started < 0 && splash->CurrentStep() == SceneSplash::Step::Progress) started = loop.Time();
            loop.Step(1.0 / 60);
            World::Get().Update(1.0f / 60);
        }
        return started < 0 ? -1 : loop.Time() - started;
    }
    // How the ad network answers, before the splash starts.
    void Scenario(const char* json) {
        std::string why;
        ASSERT_TRUE(SimScenario::Parse(json, &sim, &why)) << why;
    }
    SimScenario sim;
    // Given the scenario object declared above it, which Scenario fills in later; this order also
    // makes the scenario outlive the network.
    SimAdNetwork ads{"", loop, clock, sim, true};
    SceneSplash* splash = nullptr;
};

TEST_F(SplashTest, WithoutAnAdTheBarTakesTenSecondsThenTheTitleLoads) {
    Scenario(R"({"ads": {"opening": {"load": "no_fill"}}})");
    const double progress = ProgressSeconds();
    EXPECT_NEAR(progress, 10.0, 0.3);
    EXPECT_EQ(GameSceneManager::GetInstance().GetSceneName(), "SceneTitle");
    Node& root = *splash->node();
    EXPECT_FALSE(root.Find("logo")->ActiveSelf());
    EXPECT_FLOAT_EQ(root.Find("progress/bar/maskgroup/mask")->scale.x, 1.0f);
    // Exactly one of the two tips may be active, whichever was picked.
    int tips_shown = 0;
    for (const char* tip : {"progress/txt/tip_1", "progress/txt/tip_2"})
        tips_shown += root.Find(tip)->ActiveSelf();
    EXPECT_EQ(tips_shown, 1);
}

TEST_F(SplashTest, AnOpeningAdReadyAtOnceTakesUnderASecond) {
    Scenario(R"({"ads": {"load_delay_sec": 0}})");
    EXPECT_LT(ProgressSeconds(), 1.0);
    EXPECT_EQ(splash->CurrentStep(), SceneSplash::Step::Done);
}

TEST_F(SplashTest, ServicesThatNeverAnswerCostOnlyAFewSeconds) {
    Scenario(R"({"ads": {"consent": {"update": "hang"}}})");
    analytics.prepare_ok = true;
    const double total = RunUntilTitle();
    EXPECT_EQ(splash->CurrentStep(), SceneSplash::Step::Done);
    // With consent hanging, the splash waits out its ad limit and then runs the full ten-second
    // bar, so the total is that limit plus 10 s, give or take half a second.
    EXPECT_LT(total, SceneSplash::kAdChainWaitSec + 10.5);
    EXPECT_GT(total, SceneSplash::kAdChainWaitSec + 9.5);
}

TEST(SplashProgress, FillsWithTimeAndHurriesWhenTheAdIsReady) {
    SplashProgress p;
    for (int i = 0; i < 300; ++i) p.Step(1.0f / 60);  // five seconds
    EXPECT_NEAR(p.shown, 5.0, 0.2);
    // The bar does not follow time evenly: five seconds, half of the ten it takes without an ad,
    // already fill it to about 0.65.
    EXPECT_NEAR(p.BarScale(), 0.65, 0.02);
    p.ad_ready = true;
    int frames = 0;
    // With the ad ready the remaining half must pass in under 60 frames, less than a second. The
    // 600 limit keeps a bar that never ends from hanging the test.
    while (p.Running() && frames < 600) {
        p.Step(1.0f / 60);
        ++frames;
    }
    EXPECT_LT(frames, 60);
}

TEST(UITitleEye, LooksAtThePointerAndHoldsStillOnTheCentre) {
    struct Case {
        Vec2 local;
        // Degrees count from the positive x axis, with positive y at 90 and negative y at -90, not
        // 270.
        float degrees;
    } cases[] = {{{10, 0}, 0}, {{0, 5}, 90}, {{-3, 0}, 180}, {{0, -8}, -90}, {{1, 1}, 45}};
    for (const auto& c : cases) EXPECT_NEAR(*UITitleEye::LookAngle(c.local), c.degrees, 1e-3);
    // The centre has no direction, so there is no angle rather than an angle of 0.
    EXPECT_FALSE(UITitleEye::LookAngle({0, 0}).has_value());
}

TEST(SceneCreate, OnlySpacesIsNoName) {
    EXPECT_TRUE(SceneCreate::IsBlank(""));
    EXPECT_TRUE(SceneCreate::IsBlank("   "));
    EXPECT_FALSE(SceneCreate::IsBlank(" Roo "));
}

class TutorialMarksTest : public test::GameFixture {};

TEST_F(TutorialMarksTest, MarksSaveAllAndReadWhatTheTextHolds) {
    memory_prefs.SetString("tutori_newMark", "1,0,1");
    // Drops the marks held in memory so that the next Get reads the text just written.
    TutorialMarks::Unload();
    EXPECT_TRUE(TutorialMarks::Get(0));
    EXPECT_FALSE(TutorialMarks::Get(1));
    EXPECT_TRUE(TutorialMarks::Get(2));
    // The text holds three marks; a valid index beyond them reads as not set.
    EXPECT_FALSE(TutorialMarks::Get(60));
    TutorialMarks::Set(41);
    const std::string saved = memory_prefs.GetString("tutori_newMark");
    // Sixty commas separate 61 marks, 0 to 60: setting one saves the full list, even though the
    // text began with three.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), ','), 60);
    TutorialMarks::Unload();
    EXPECT_TRUE(TutorialMarks::Get(41));
    EXPECT_FALSE(TutorialMarks::Get(-1));
    // Indexes on either side of 0 to 60 read as not set.
    EXPECT_FALSE(TutorialMarks::Get(61));
}

}  // namespace
}  // namespace wobble
