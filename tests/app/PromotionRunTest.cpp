// The cross promotion in headless games against wobble-service with package lists of the test's own:
// shown with its picture and its link opened; a missing picture leaves no popup; a plain-http link and
// an installed app are passed over.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/GameRun.h"

namespace wobble {
namespace {

struct PromotionPlay {
    std::string log, urls, analytics;
    int exit_code = -1;
};

std::string Entry(const std::string& name, const std::string& pic, const std::string& link) {
    return R"({"str": ")" + name + R"(", "package": "com.tovelund.)" + name + R"(", "pic": "{base}/promo/)" +
           pic + R"(", "link": ")" + link + R"("})";
}

// A title screen visit of a player past the first customisation, against a service serving list;
// the script taps OK on the promotion and then Start.
PromotionPlay Play(const std::string& label, const std::string& list, const std::string& sim = "{}") {
    const test::GameRun game(label);
    std::ofstream(game.dir + "/packages.json") << list;
    std::string marks;
    for (int i = 0; i < 40; ++i) marks += std::string(i ? "," : "") + (i <= 31 ? "1" : "0");
    const test::ServiceProcess service({"--packages", game.dir + "/packages.json"});
    EXPECT_FALSE(service.Url().empty());
    PromotionPlay run;
    for (const char* script :
         {"at 90 tap @PopupCrossPromotion/root/btn_ok\n", "at 90 tap @title1/btn_start2\n"}) {
        run.exit_code =
            game.Play({.frames = 130,
                       .scene = "title",
                       .seed = R"({"firstName": "Pip", "isClear": 2, "tutori_newMark": ")" + marks + "\"}",
                       .script = script,
                       .sim = sim,
                       .service_url = service.Url(),
                       .fast = false});
        run.log = game.Log();
        run.urls = game.DataFile("urls.jsonl");
        run.analytics = game.Analytics();
        // Tapping OK stops the run with an error when the popup is not on show; then the title is checked.
        if (run.exit_code == 0) break;
    }
    return run;
}

TEST(PromotionRun, ShownWithItsPictureAndItsStoreLinkOpened) {
    const PromotionPlay run =
        Play("promorun_ok",
             "[" + Entry("rooracer", "rooracer.png", "market://details?id=com.tovelund.rooracer") + "]");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    EXPECT_NE(run.analytics.find("\"CrossPromotion-rooracer-click\""), std::string::npos) << run.analytics;
    EXPECT_NE(run.urls.find("market://details?id=com.tovelund.rooracer"), std::string::npos) << run.urls;
}

TEST(PromotionRun, AMissingPictureLeavesNoPopupAndStartStillWorks) {
    const PromotionPlay run =
        Play("promorun_nopic", "[" + Entry("ghost", "nothere.png", "https://store.example/ghost") + "]");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    EXPECT_NE(run.log.find("no picture for ghost"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("loaded SceneGame"), std::string::npos) << "the start button was reachable";
    EXPECT_EQ(run.analytics.find("CrossPromotion-ghost-click"), std::string::npos);
}

TEST(PromotionRun, APlainHttpLinkIsNotOpenedAndAnInstalledAppIsPassedOver) {
    const std::string list = "[" + Entry("cantower", "cantower.png", "https://store.example/cantower") + "," +
                             Entry("gemgarden", "gemgarden.png", "http://store.example/gemgarden") + "]";
    const PromotionPlay run =
        Play("promorun_http", list, R"({"device": {"installed": "com.tovelund.cantower"}})");
    ASSERT_EQ(run.exit_code, 0) << run.log;
    EXPECT_NE(run.analytics.find("\"CrossPromotion-gemgarden-click\""), std::string::npos) << run.analytics;
    EXPECT_EQ(run.analytics.find("CrossPromotion-cantower"), std::string::npos);
    EXPECT_EQ(run.urls.find("store.example"), std::string::npos) << run.urls;
    EXPECT_NE(run.log.find("neither https nor a store link; not opened"), std::string::npos);
}

}  // namespace
}  // namespace wobble
