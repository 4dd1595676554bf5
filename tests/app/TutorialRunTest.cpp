// The lessons as a new player meets them, played headless with scripted taps. A tap on a node that is
// hidden stops the run with exit code 3, so a run that ends with 0 also shows every button was there
// when its lesson needed it. The screenshots of each lesson stay in build/…/screens/tutorial/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/SqlitePreferencesStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestPaths.h"

namespace wobble {
namespace {

const std::string kGame = std::string(WOBBLE_BINARY_DIR) + "/app/wobble-roo";
const std::string kShots = std::string(WOBBLE_BINARY_DIR) + "/screens/tutorial/";
const std::string kPremiumLesson = "the premium lesson opens";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Marks done, as the save holds them.
std::string Marks(std::initializer_list<int> done) {
    std::string text;
    for (int i = 0; i < 61; ++i) {
        if (i) text += ',';
        text += std::find(done.begin(), done.end(), i) != done.end() ? '1' : '0';
    }
    return text;
}

int RunGame(const std::string& data, const std::string& script, int frames, std::vector<std::string> extra) {
    std::vector<std::string> args = {kGame,    "--headless", "--fast", "--frames",    std::to_string(frames),
                                     "--data-dir", data,     "--script", script, "--service-url",
                                     "http://127.0.0.1:9"};
    args.insert(args.end(), extra.begin(), extra.end());
    test::ChildProcess game(args);
    return game.Wait(300);  // the fresh run plays some 50 s of game; a loaded machine takes longer
}

std::vector<std::string> Shots(std::initializer_list<std::pair<int, const char*>> shots) {
    std::filesystem::create_directories(kShots);
    std::vector<std::string> args;
    for (auto [frame, name] : shots) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(frame) + ":" + kShots + name + ".png");
    }
    return args;
}

std::unique_ptr<SqlitePreferencesStore> Store(const std::string& data) {
    std::string error;
    auto store = SqlitePreferencesStore::Open(data, &error);
    EXPECT_TRUE(store) << error;
    return store;
}

void Taps(std::ostream& script, int from, int count, int every) {
    for (int i = 0; i < count; ++i) script << "at " << from + i * every << " tap 320 300\n";
}

// Splash, title, creation, then customise, ball1 in the upgrade screen, the ball lesson, sec1, the ball
// lesson again, quality1 — stage 2 — and the cycling lesson, whose press opens the premium lesson.
TEST(TutorialRun, AFreshSaveLearnsItsWayToStageTwo) {
    const std::string dir = test::MakeTempDir("tutorialrun");
    const std::string data = dir + "/data";
    const std::string row = "@PopupUpgrade/pop_shop/viewport/content/slot_";
    const std::string help = "@PopupHelpUpgrade/pop_helpUpgrade_";
    std::ofstream script(dir + "/fresh.script");
    script << "at 760 tap @title1/btn_start2\n"
           << "at 800 tap @tf_intro_bg/tf_input\n";
    for (int i = 0; i < 10; ++i) script << "at " << 805 + i << " key backspace\n";
    script << "at 830 text \"Pip\"\n"
           << "at 850 tap @btn_next\n"
           << "at 1110 tap @btns_bottom/btn_custom\n"
           << "at 1180 tap @PopupCustom/go/btn_close\n"
           << "at 1260 tap @btns_bottom/btn_shop2\n"
           << "at 1300 tap " << row << "0/slotShop2/btn_upgrade2\n"
           << "at 1350 tap " << help << "1/btn_close\n"
           << "at 1390 tap @PopupUpgrade/pop_shop/btn_close\n"
           << "at 1440 tap @mc_tutori_full\n";  // the ball lesson: the overlay starts the game
    Taps(script, 1505, 21, 12);                 // 0.2 a hit: enough for sec1
    script << "at 1900 tap @btns_bottom/btn_shop2\n"
           << "at 1940 tap " << row << "1/slotShop2/btn_upgrade2\n"
           << "at 1990 tap " << help << "2/btn_close\n"
           << "at 2110 tap @PopupUpgrade/pop_shop/btn_close\n"
           << "at 2180 tap @mc_tutori_full\n";
    Taps(script, 2250, 20, 12);
    script << "at 2700 tap @btns_bottom/btn_shop2\n"
           << "at 2740 tap " << row << "2/slotShop2/btn_upgrade2\n"
           << "at 2790 tap " << help << "3/btn_close\n"
           << "at 2830 tap @PopupUpgrade/pop_shop/btn_close\n"
           << "at 2920 tap @btns_bottom/btn_cycling\n";
    script.close();
    ASSERT_EQ(RunGame(data, dir + "/fresh.script", 2960,
                  Shots({{1099, "1_customise"},
                         {1250, "2_first_upgrade"},
                         {1295, "3_upgrade_row"},
                         {1380, "4_upgrade_close"},
                         {1435, "5_ball_lesson"},
                         {1600, "6_ball_hint"},
                         {1890, "7_upgrade_hint"},
                         {2900, "8_cycling"},
                         {2950, "9_premium_lesson"}})),
              0);
    auto store = Store(data);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("isClear", 0), 2);
    EXPECT_EQ(store->GetString("UpgradeManager.data"), "ball1=1;sec1=1;quality1=1");
    const std::string marks = store->GetString("tutori_newMark");
    ASSERT_EQ(marks.size(), Marks({}).size());
    for (int i : {30, 31, 32, 33, 34}) EXPECT_EQ(marks[i * 2], '1') << i;
    EXPECT_EQ(marks[15 * 2], '0');  // no premium can yet
    const std::string events = ReadAll(data + "/analytics.jsonl");
    for (const char* e : {"\"game-custom\"", "\"game-timeRelease1\"", "\"shop-ball\"", "\"game-ball\"",
                          "\"shop-sec\"", "\"shop-quality\""})
        EXPECT_NE(events.find(e), std::string::npos) << e;
    EXPECT_EQ(Count(events, "\"game-cicle\""), 0);  // the first press is the premium lesson's
    EXPECT_EQ(Count(ReadAll(data + "/wobble.log"), kPremiumLesson), 1);
}

// Stage 2 before the first premium can: cycling opens the lesson once; "done" fills the bars and the
// ride that follows is premium; the next press rides at once.
TEST(TutorialRun, ThePremiumLessonComesOnceAndItsRideIsPremium) {
    const std::string dir = test::MakeTempDir("tutorialpremium");
    const std::string data = dir + "/data";
    std::ofstream(dir + "/seed.json") << R"({"isClear": 2, "firstName": "Pip", "petName": "Pip", "tutori_newMark": ")"
                                      << Marks({30, 31, 32, 33, 34})
                                      << R"(", "UpgradeManager.data": "ball1=1;sec1=1;quality1=1", "GoldManager.gold": "10"})";
    std::ofstream(dir + "/ride.script") << "at 30 tap @btns_bottom/btn_cycling\n"
                                        << "at 90 tap @PopupTutorialPremium/pop_premium/mc_tutori_premium_1/btn_ask_done\n"
                                        << "at 900 tap @btns_bottom/btn_cycling\n";
    ASSERT_EQ(RunGame(data, dir + "/ride.script", 1000,
                  [&] {
                      auto args = Shots({{60, "10_premium_page1"}, {110, "11_premium_page2"}});
                      args.insert(args.end(), {"--scene", "game", "--seed", dir + "/seed.json"});
                      return args;
                  }()),
              0);
    const std::string events = ReadAll(data + "/analytics.jsonl");
    EXPECT_EQ(Count(events, R"({"name":"game-cicle","param":{"isPremium":"true"})"), 2) << events;
    EXPECT_EQ(Count(events, "\"game-cicle\""), 2);
    EXPECT_NE(events.find("\"firstPremium\""), std::string::npos);
    EXPECT_EQ(Count(ReadAll(data + "/wobble.log"), kPremiumLesson), 1);
    auto store = Store(data);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("tutori_newMark")[15 * 2], '1');
}

// Stage 5: the hand points at the key button, on every start until the button is pressed; the press ends
// the lesson with both its marks, and the lesson's event is logged only the first time it shows.
TEST(TutorialRun, TheKeyLessonEndsWithTheKeyButton) {
    const std::string dir = test::MakeTempDir("tutorialkey");
    const std::string data = dir + "/data";
    std::ofstream(dir + "/seed.json") << R"({"isClear": 5, "firstName": "Pip", "petName": "Pip", "tutori_newMark": ")"
                                      << Marks({15, 30, 31, 32, 33, 34}) << R"("})";
    // From the splash, as a player starts the game: analytics is up before the lesson's first tick.
    std::ofstream(dir + "/look.script") << "at 760 tap @title1/btn_start2\n";
    ASSERT_EQ(RunGame(data, dir + "/look.script", 920,
                      [&] {
                          auto args = Shots({{900, "12_key_lesson"}});
                          args.insert(args.end(), {"--seed", dir + "/seed.json"});
                          return args;
                      }()),
              0);
    std::ofstream(dir + "/press.script") << "at 760 tap @title1/btn_start2\n"
                                         << "at 900 tap @btns_bottom/btn_key\n"
                                         << "at 960 key back\n";
    ASSERT_EQ(RunGame(data, dir + "/press.script", 1000, {}), 0);
    auto store = Store(data);
    ASSERT_TRUE(store);
    const std::string marks = store->GetString("tutori_newMark");
    EXPECT_EQ(marks[46 * 2], '1');
    EXPECT_EQ(marks[47 * 2], '1');
    EXPECT_EQ(Count(ReadAll(data + "/analytics.jsonl"), "\"tutoriKey\""), 1);
}

}  // namespace
}  // namespace wobble
