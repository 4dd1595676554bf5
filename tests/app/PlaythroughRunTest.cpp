// The game played through as a new player meets it, from an empty data folder, in headless runs on
// one save against one wobble-service (its clock fixed, ten minutes on for each stretch), tapping by
// path. Each stretch checks the store and the analytics log; the pictures stay in <build>/playthrough/
// for a person to look at, and a second playthrough must draw the same ones.
//
// Later stretches start on the game screen, as a returning player's title leads there. Where the real
// game asks for days of play between two stretches, a seed stands for them: gold for the upgrades, and
// the twenty upgrades the doubled escape needs; and the lessons to stage 2 are taken by a seed of their
// marks. Nothing else is seeded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/SqlitePreferencesStore.h"
#include "platform/TextNumbers.h"
#include "service/CouponTable.h"
#include "service/ServiceServer.h"
#include "service/StoreOrderBook.h"
#include "service/StoreRoutes.h"
#include "tests/support/GameRun.h"
#include "tests/support/RunningService.h"

namespace wobble {
namespace {

constexpr std::int64_t kStart = 1767787200000;        // 2026-01-07 12:00 UTC
constexpr std::int64_t kStretchGap = 10 * 60 * 1000;  // each stretch comes ten minutes after the last

// One playthrough on its own save and service; Stretch plays one headless run of it.
class Playthrough {
public:
    explicit Playthrough(const std::string& label) : game_(label) {
        std::string why;
        EXPECT_TRUE(orders_.Open(game_.dir + "/orders.json", &why)) << why;
        auto coupons = service::CouponTable::Parse(R"({"coupons": {"ROOFRIEND": 100}})", &why);
        EXPECT_TRUE(coupons) << why;
        service_ = std::make_unique<test::RunningService>(
            std::make_unique<service::ServiceServer>(),
            service::ServiceOptions{.now_ms = [this] { return now_ms_.load(); },
                                    .coupons = std::make_shared<const service::CouponTable>(*coupons)},
            [this](httplib::Server& server) {
                service::MountStoreRoutes(
                    server, {WOBBLE_STORE_RECEIPT_KEY, &orders_, [this] { return now_ms_.load(); }});
            });
    }

    // Plays args on the save, the service's clock and the device's moved on by a stretch gap; `shots` are
    // frame:name pictures kept as <pictures>/<name>.png. A failed run fails the test.
    void Stretch(const std::string& name, test::GameArgs args, const std::map<int, std::string>& shots = {}) {
        SCOPED_TRACE(name);
        args.service_url = "http://127.0.0.1:" + std::to_string(service_->Port());
        now_ms_ += kStretchGap;
        args.extra.insert(args.extra.end(), {"--clock-offset", std::to_string(now_ms_ - NowMs())});
        for (const auto& [frame, shot] : shots) {
            const std::string path = pictures + "/" + shot + ".png";
            args.extra.insert(args.extra.end(), {"--screenshot", std::to_string(frame) + ":" + path});
            if (kept) kept->push_back(path);
        }
        const int exit_code = game_.Play(args);
        const std::string log = game_.Log();
        ASSERT_EQ(exit_code, 0) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    }

    const test::GameRun& Game() const { return game_; }
    std::vector<service::StoreOrder> Orders() const { return orders_.All(); }

    std::string pictures;
    std::vector<std::string>* kept = nullptr;

private:
    static std::int64_t NowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    test::GameRun game_;
    // Still within a stretch, so a run reads one time however long it takes.
    std::atomic<std::int64_t> now_ms_{kStart};
    service::StoreOrderBook orders_;
    std::unique_ptr<test::RunningService> service_;
};

// The lessons' marks with mark 15 (the first premium can) set: the lessons that lead to stage 2 taken.
std::string PastTheLessons(std::string marks) {
    constexpr std::size_t kFirstPremiumCan = 15;
    while (marks.size() < kFirstPremiumCan * 2 + 1) marks += marks.empty() ? "0" : ",0";
    marks[kFirstPremiumCan * 2] = '1';
    return marks;
}

// Plays everything in order, keeping the pictures in the folder pictures; their paths go to kept.
void PlayThrough(const std::string& pictures, std::vector<std::string>* kept) {
    std::filesystem::create_directories(pictures);
    Playthrough play("playthrough");
    play.pictures = pictures;
    play.kept = kept;
    const test::GameRun& game = play.Game();

    // The splash, the title and the creation screen, where the egg hatches into the named chick.
    {
        std::ostringstream s;
        s << "at 260 tap @title1/btn_start2\nat 290 tap @tf_intro_bg/tf_input\n";
        for (int i = 0; i < 20; ++i) s << "at " << 292 + i << " key backspace\n";
        s << "at 315 text \"Pip\"\nat 325 tap @btn_next\n";
        play.Stretch("first launch", {.frames = 400, .script = s.str(), .extra = {"--fixed-dt", "0.05"}},
                     {{100, "splash"}, {255, "title"}, {320, "create"}, {399, "game"}});
        if (::testing::Test::HasFatalFailure()) return;
        auto store = game.Store();
        EXPECT_EQ(store->GetString("firstName"), "Pip");
        const std::string events = game.Analytics();
        EXPECT_NE(events.find("\"title2-start\""), std::string::npos);
        EXPECT_NE(events.find("\"intro-next\""), std::string::npos);
    }

    // The first three upgrades with the help page each opens, then the ball to level 20 and its step.
    {
        const std::string row = "@PopupUpgrade/pop_shop/viewport/content/slot_";
        const std::string help = "@PopupHelpUpgrade/pop_helpUpgrade_";
        std::ostringstream s;
        s << "at 7 tap @btns_bottom/btn_shop2\n"
          << "at 20 tap " << row << "0/slotShop2/btn_upgrade2\n"
          << "at 37 tap " << help << "1/btn_close\n"
          << "at 47 tap " << row << "1/slotShop2/btn_upgrade2\n"
          << "at 64 tap " << help << "2/btn_close\n"
          << "at 74 tap " << row << "2/slotShop2/btn_upgrade2\n"
          << "at 90 tap " << help << "3/btn_close\n";
        for (int i = 0; i < 19; ++i)
            s << "at " << 100 + i * 3 << " tap " << row << "0/slotShop2/btn_upgrade2\n";
        s << "at 160 tap " << row << "0/slotShop2/btn_lv20\n";
        play.Stretch("upgrades",
                     {.frames = 187,
                      .scene = "game",
                      .seed = R"({"GoldManager.gold": "100000", "isClear": 2, "tutori_newMark": ")" +
                              PastTheLessons(game.Store()->GetString("tutori_newMark")) + "\"}",
                      .script = s.str(),
                      .extra = {"--fixed-dt", "0.05"}},
                     {{34, "upgrade_help"}, {157, "upgrade_level20"}, {186, "upgrade_step"}});
        if (::testing::Test::HasFatalFailure()) return;
        auto store = game.Store();
        EXPECT_EQ(store->GetString("UpgradeManager.data"), "ball1=20;sec1=1;quality1=1");
        EXPECT_EQ(store->GetString("UpgradeManager.data_lv20"), "ball1=1");
    }

    // The gift, the share popup closed, and the first fever round left to fall.
    play.Stretch("fever",
                 {.frames = 210,
                  .scene = "game",
                  .script = "at 5 tap @btns_bottom/btn_more\nat 15 tap @PopupGift/pop_gift/btn_close\n"
                            "at 30 tap @PopupFever/pop_fever/btn_wait\n",
                  .extra = {"--fixed-dt", "0.1"}},
                 {{10, "gift"}, {25, "fever_start"}, {75, "fever_round"}});
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(game.Store()->GetInt("fever_count"), 1);
    EXPECT_EQ(game.CountEvent("firstFever"), 1);

    // The story escape: 999 gold for ten keys, the ending, and the game screen taking taps again.
    play.Stretch("story escape",
                 {.frames = 380,
                  .scene = "game",
                  .script = "at 5 tap @btns_bottom/btn_escape\n"
                            "at 220 tap @Ending2Dark/btn_click\n"
                            "at 317 tap @scrollview/area/area_ending/ViewEnding2/ending2/btn_ask_done\n"
                            "at 334 tap @btns_bottom/btn_food\n",
                  .extra = {"--fixed-dt", "0.1"}},
                 {{100, "escape_dark"}, {300, "escape_ending"}, {379, "escape_back"}});
    if (::testing::Test::HasFatalFailure()) return;
    {
        auto store = game.Store();
        EXPECT_EQ(store->GetInt("isClear"), 5);
        EXPECT_EQ(store->GetInt("GoldManager.key"), 10);
        EXPECT_EQ(game.CountEvent("shop-key"), 1);
    }
    // The attendance calendar opens by itself and pays the first day; the missions pay the login.
    play.Stretch(
        "attendance and missions",
        {.frames = 140,
         .scene = "game",
         .script = "at 67 tap @PopupRetention/pop_retention/calendar/slot_attend1\n"
                   "at 87 tap @PopupRetention/pop_retention/btn_close\n"
                   "at 100 tap @UI/ui_right/btn_mission\n"
                   "at 114 tap @PopupDailyQuest/pop_dailyQuest/panel/content/viewport/list/row_0/btn_action\n"
                   "at 127 tap @PopupDailyQuest/pop_dailyQuest/panel/btn_close\n",
         .extra = {"--fixed-dt", "0.05"}},
        {{64, "attendance"}, {124, "missions"}});
    if (::testing::Test::HasFatalFailure()) return;
    {
        auto store = game.Store();
        EXPECT_EQ(store->GetInt("attend-total"), 1);
        EXPECT_EQ(store->GetInt("dq_c_Login"), 1);
    }
    // From stage 4 on, feeding with gold to spare brings the first gold milestone prompt; yes pays it.
    play.Stretch("milestone",
                 {.frames = 100,
                  .scene = "game",
                  .script = "at 10 tap @btns_bottom/btn_food\nat 84 tap @PopupAsk/pop_ask/btn_ask_yes\n",
                  .extra = {"--fixed-dt", "0.05"}},
                 {{80, "milestone_prompt"}});
    if (::testing::Test::HasFatalFailure()) return;
    // The calendar that opens as the escape ends covers the feeding tap after it, so this is the first prompt.
    EXPECT_EQ(game.CountEvent("PopAsk-100"), 1);
    EXPECT_EQ(game.CountEvent("PopAsk-100-yes"), 1);

    // The 500-gem pack bought on the store sheet; its confirmation is lost on the way, so the next start
    // finds the order still open and closes it without a second grant.
    int gems = game.Store()->GetInt("GoldManager.gem");
    play.Stretch("purchase",
                 {.frames = 100,
                  .scene = "game",
                  .script = "at 10 tap @btns_bottom/btn_purchase2\n"
                            "at 50 tap @PopupPurchase/pop_purchase/mc_rect/mc_list/shop_gem/slot1/btn\n",
                  .sim = R"({"store": {"sheet": "auto-buy", "confirm": "drop"}})",
                  .extra = {"--fixed-dt", "0.05"}},
                 {{45, "shop"}, {60, "store_sheet"}});
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(game.Store()->GetInt("GoldManager.gem"), gems + 500);
    EXPECT_EQ(game.Store()->GetInt("ad_removed"), 1);
    ASSERT_EQ(play.Orders().size(), 1u);
    EXPECT_EQ(play.Orders()[0].state, "purchased");
    play.Stretch("restart after the purchase",
                 {.frames = 40, .scene = "game", .sim = "{}", .extra = {"--fixed-dt", "0.05"}});
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(game.Store()->GetInt("GoldManager.gem"), gems + 500);
    EXPECT_EQ(play.Orders()[0].state, "confirmed");
    EXPECT_EQ(game.CountEvent("shop-purchase_gem500"), 1);

    // The key shop's escape, doubled for the gems: twice the 250 keys of progress 20, and the run over.
    {
        std::string upgrades = "ball1=20;";
        for (int tier = 1; tier <= 7; ++tier)
            for (const char* family : {"ball", "sec", "quality"})
                if ((tier > 1 || std::string(family) != "ball") &&
                    (tier < 7 || std::string(family) != "quality"))
                    upgrades += family + std::to_string(tier) + "=1;";
        gems = game.Store()->GetInt("GoldManager.gem");
        const int keys = game.Store()->GetInt("GoldManager.key");
        play.Stretch("doubled escape",
                     {.frames = 350,
                      .scene = "game",
                      // The climb to twenty upgrades, which takes days of play.
                      .seed = R"({"UpgradeManager.data": ")" + upgrades + R"("})",
                      .script = "at 5 tap @btns_bottom/btn_key\n"
                                "at 14 tap @PopupKey/pop_key/mc_rect/mc_list/escape/btn\n"
                                "at 22 tap @PopupEscape2/pop_helpEscape2/btn_bouble\n"
                                "at 237 tap @Ending2Dark/btn_click\n"
                                "at 334 tap @scrollview/area/area_ending/ViewEnding2/ending2/btn_ask_done\n",
                      .extra = {"--fixed-dt", "0.1"}},
                     {{10, "key_shop"}, {20, "escape_offer"}, {320, "escape_doubled"}});
        if (::testing::Test::HasFatalFailure()) return;
        auto store = game.Store();
        EXPECT_EQ(store->GetInt("GoldManager.gem"), gems - 500);
        EXPECT_EQ(store->GetInt("GoldManager.key"), keys + 500);
        EXPECT_EQ(store->GetInt("count_escape2"), 1);
        EXPECT_EQ(game.CountEvent("game-popEscape-double"), 1);
    }

    // A rewarded ad watched for the x2 button: five minutes of doubled earnings.
    play.Stretch("rewarded ad",
                 {.frames = 300,
                  .scene = "game",
                  .script = "at 70 tap @UI/btn_ad2x\n",
                  .sim = R"({"ads": {"rewarded": {"show": "ok"}}})",
                  .extra = {"--fixed-dt", "0.05"}},
                 {{60, "boost_button"}, {120, "rewarded_ad"}, {299, "boost_running"}});
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_NE(game.DataFile("ads.jsonl").find(R"("event":"reward")"), std::string::npos);
    EXPECT_GT(std::stoll(game.Store()->GetString("AD2xManager.endtime_ad2x", "0")), 0);

    // The options' bonus section hands out its gifts one after the other: reminders switched on, the
    // video channel and the social page visited (each paid two seconds later); then it offers the coupon.
    // Real time, so the coupon's answer is in.
    gems = game.Store()->GetInt("GoldManager.gem");
    {
        const std::string bonus = "@PopupOption/pop_option/shop_bonus/";
        play.Stretch("gifts and a coupon",
                     {.frames = 540,
                      .scene = "game",
                      .script = "at 20 tap @UI/ui_right/btn_option\n"
                                "at 45 tap " +
                                bonus +
                                "btn_reminder\n"
                                "at 80 tap @PopupReminder/pop_reminder/btn_turn_on\n"
                                "at 130 tap " +
                                bonus +
                                "btn_youtube\n"
                                "at 270 tap " +
                                bonus +
                                "btn_like\n"
                                "at 410 tap " +
                                bonus +
                                "btn_coupon\n"
                                "at 440 tap @PopupCoupon/pop_coupon/tf_code\n"
                                "at 444 text \"roofriend\"\nat 448 tap @PopupCoupon/pop_coupon/btn_ok\n",
                      .sim = R"({"notifications": {"permission": "granted"}})",
                      .fast = false},
                     {{70, "reminder"}, {250, "bonus_gift"}, {446, "coupon"}, {539, "coupon_paid"}});
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(game.Store()->GetString("CouponManager.coupon"), "ROOFRIEND");
    EXPECT_EQ(game.Store()->GetInt("GoldManager.gem"), gems + 10 + 30 + 10 + 100);
    for (const char* e : {"game-option-youtube", "game-option-like", "coupon-ROOFRIEND"})
        EXPECT_EQ(game.CountEvent(e), 1) << e;

    // The shop's boosts: the doubled cans for 100 gems.
    gems = game.Store()->GetInt("GoldManager.gem");
    play.Stretch("shop boost",
                 {.frames = 90,
                  .scene = "game",
                  .script = "at 10 tap @btns_bottom/btn_purchase2\n"
                            "at 50 tap @PopupPurchase/pop_purchase/mc_rect/mc_list/shop_boost/slot1/btn\n"
                            "at 75 tap @PopupPurchase/pop_purchase/btn_close\n",
                  .extra = {"--fixed-dt", "0.05"}},
                 {{45, "shop_boosts"}, {60, "boost_bought"}});
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(game.Store()->GetInt("GoldManager.gem"), gems - 100);
    EXPECT_EQ(game.CountEvent("shop-purchase_double_cans"), 1);

    // The options: French, which brings the title back in French.
    play.Stretch("options",
                 {.frames = 77,
                  .scene = "game",
                  .script = "at 10 tap @UI/ui_right/btn_option\nat 34 tap @PopupOption/pop_option/btn_local\n"
                            "at 44 tap @PopupLocal/pop_local/btn_fr\n",
                  .extra = {"--fixed-dt", "0.05"}},
                 {{30, "options"}, {40, "languages"}, {76, "title_fr"}});
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(game.Store()->GetString("option_localizing"), "fr");

    // The back key on the game screen asks; yes leaves the game.
    play.Stretch("exit",
                 {.frames = 100,
                  .scene = "game",
                  .script = "at 10 key back\nat 20 tap @PopupExit/pop_exit/btn_exit_yes\n",
                  .extra = {"--fixed-dt", "0.05"}},
                 {{18, "exit"}});
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(game.CountEvent("popExit-yes"), 1);
    EXPECT_NE(game.Log().find("the player quit"), std::string::npos);
    return;
}

TEST(PlaythroughRun, AFreshGamePlayedThroughKeepsItsSave) {
    PlayThrough(std::string(WOBBLE_BINARY_DIR) + "/playthrough", nullptr);
}

// Two playthroughs side by side must draw the same pictures. Minutes under the sanitizers, so it runs
// with the soak (scripts/test -L soak), which sets WOBBLE_SOAK_SECONDS.
TEST(PlaythroughTwice, DrawsTheSamePictures) {
    if (!std::getenv("WOBBLE_SOAK_SECONDS")) GTEST_SKIP() << "runs with the soak label";
    std::vector<std::string> first, second;
    PlayThrough(std::string(WOBBLE_BINARY_DIR) + "/playthrough-a", &first);
    if (HasFatalFailure()) return;
    PlayThrough(std::string(WOBBLE_BINARY_DIR) + "/playthrough-b", &second);
    if (HasFatalFailure()) return;
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        const std::string a = test::ReadFile(first[i]), b = test::ReadFile(second[i]);
        EXPECT_FALSE(a.empty()) << first[i];
        EXPECT_TRUE(a == b) << first[i] << " and " << second[i] << " differ";
    }
}

}  // namespace
}  // namespace wobble
