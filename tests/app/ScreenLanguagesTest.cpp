// Every screen and popup in each of the twelve languages: no text may run out of its box, shrink below
// the readable size, miss a glyph or show words that are not from the localisation table. The pictures
// stay in <build>/screens/<screen>/<language>.png for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include "app/Boot.h"
#include "economy/EconomyLinks.h"
#include "economy/GameData.h"
#include "economy/UpgradeDefine.h"
#include "fever/PopupFever.h"
#include "missions/PopupDailyQuest.h"
#include "missions/PopupRetention.h"
#include "missions/QuestStore.h"
#include "monetisation/IAPManager.h"
#include "monetisation/GemSlot.h"
#include "monetisation/InAppString.h"
#include "monetisation/InAppUtil.h"
#include "monetisation/PopupPurchase.h"
#include "monetisation/ShopBonus.h"
#include "monetisation/ShopGem.h"
#include "monetisation/PopupStoreSheet.h"
#include "platform/PreferencesSeed.h"
#include "platform/Services.h"
#include "platform/SimAdOverlay.h"
#include "platform/render/RenderContext.h"
#include "platform/scene/World.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextFit.h"
#include "progression/PopupEscape2.h"
#include "progression/PopupHelpUpgrade.h"
#include "progression/PopupKey.h"
#include "progression/PopupLv20.h"
#include "progression/PopupUpgrade.h"
#include "progression/ViewEnding2.h"
#include "progression/ViewUpgradeSlot.h"
#include "scene/PopupCustom.h"
#include "scene/SceneGame.h"
#include "services/CSVParser.h"
#include "services/CouponManager.h"
#include "services/LocalizingManager.h"
#include "services/PopupGift.h"
#include "services/PopupCoupon.h"
#include "services/PopupCrossPromotion.h"
#include "services/PopupYoutubeWindow.h"
#include "services/PopupLocal.h"
#include "services/PopupReminder.h"
#include "services/PopupExit.h"
#include "services/PopupOption.h"
#include "services/PopupReset.h"
#include "services/RateManager.h"
#include "shell/PopupManager.h"
#include "shell/SceneSplash.h"
#include "tests/support/HeadlessWindow.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/TestPictures.h"
#include "tutorial/AskBonusManager.h"
#include "tutorial/PopupTutorialPremium.h"

namespace wobble {
namespace {

const char* const kLanguages[] = {"en", "es", "pt", "ko", "ja", "zh-cn", "fr", "ru", "th", "pl", "id", "gr"};

// A save on stage 4 with the first `progress` upgrades bought (every third at level 20 and doubled once,
// the others at growing levels) and a wallet with long numbers.
std::string PlayingSave(int progress) {
    std::string data, lv20;
    for (int i = 0; i < progress; ++i) {
        const std::string type = UpgradeDefine::TypeToString(UpgradeDefine::AR_TYPE()[i]);
        const bool twenty = i % 3 == 0 || i < 3;
        data += type + "=" + std::to_string(twenty ? 20 : 1 + i % 17) + ";";
        if (twenty) lv20 += type + "=1;";
    }
    return R"({"isClear": 4, "GoldManager.gold": "123456789012", "UpgradeManager.data": ")" + data +
           R"(", "UpgradeManager.data_lv20": ")" + lv20 + R"("})";
}
const std::string kPlayingSave = PlayingSave(5);

// What an opening step may use: stepping the game, and the longest chick name of the language.
struct ScreenKit {
    std::function<void(int)> frames;
    std::string longest_name;
};

struct ScreenCase {
    const char* name;
    std::string save;   // preference seed; the chick's name is added in each language
    const char* scene;  // scene loaded first
    const char* popup;  // the popup template shown over it, if any; the case answers for its texts only
    // What is shown over it once the scene is up.
    std::function<void(const ScreenKit& kit)> open;
    // Frames after opening: enough for openings to finish and numbers to count up; short-lived
    // messages are caught at once.
    int settle_frames = 40;
    // The part of the screen the case answers for, when not the popup or the whole screen.
    const char* scope = nullptr;
};

void PrintTo(const ScreenCase& screen, std::ostream* os) {
    *os << screen.name;
}

// The splash once its bar and tips show, with tip n.
void ShowSplashTip(int n, const ScreenKit& kit) {
    Node* splash = World::Get().SceneRoot().Child(0);
    auto* screen = splash ? splash->GetComponent<SceneSplash>() : nullptr;
    ASSERT_NE(screen, nullptr);
    for (int i = 0; i < 200 && screen->CurrentStep() < SceneSplash::Step::Progress; ++i) kit.frames(1);
    ASSERT_EQ(screen->CurrentStep(), SceneSplash::Step::Progress);
    Node* tips = splash->Find("progress/txt");
    ASSERT_NE(tips, nullptr);
    ASSERT_LT(static_cast<std::size_t>(n - 1), tips->ChildCount());
    for (std::size_t i = 0; i < tips->ChildCount(); ++i)
        tips->Child(i)->SetActive(static_cast<int>(i) == n - 1);
}

// The creation screen's field with this name in it.
void TypeName(const std::string& name) {
    std::vector<InputField*> fields;
    World::Get().SceneRoot().GetComponentsInChildren(fields);
    ASSERT_FALSE(fields.empty());
    fields[0]->SetText(name);
}

// Help page n, shown at once (it fades in after a purchase in the game).
void ShowHelp(int n) {
    PopupHelpUpgrade* help = PopupHelpUpgrade::Open(n);
    ASSERT_NE(help, nullptr);
    help->SetVisible(true);
}

// The desktop store's purchase sheet for a product, waiting for the player.
void ShowStoreSheet(const char* suffix, const char* price) {
    ASSERT_NE(PopupStoreSheet::Show({InAppUtil::ProductId(suffix), price, "manual"}, [](bool) {}), nullptr);
}

// The shop as a store that sells everything shows it (the test has no store), its list scrolled so that
// the section starts at the top of the window.
void OpenShopAt(const char* section) {
    PopupPurchase* shop = PopupPurchase::Create();
    ASSERT_NE(shop, nullptr);
    Node* list = shop->node()->Find(PopupPurchase::kListPath);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < ShopGem::kPacks; ++i) {
        auto* slot = list->FindComponent<GemSlot>("shop_gem/slot" + std::to_string(i));
        ASSERT_NE(slot, nullptr);
        const std::string id = InAppUtil::ProductId(InAppUtil::Catalogue()[i].suffix);
        slot->SetData({id, std::to_string(InAppUtil::Catalogue()[i].gems),
                       i ? LocalizingManager::GetStr("PopPurchase-msg4") : "", "", InAppString::GetString(id), ""});
    }
    for (const char* name : {"shop_special", "label_special"}) list->Find(name)->SetActive(true);
    shop->RebuildLayout();
    Node* target = list->Find(section);
    ASSERT_NE(target, nullptr);
    list->position.y = list->Parent()->size.y / 2 - (target->position.y + (1 - target->pivot.y) * target->size.y);
}

// The cycling ride under way, as the cycling button starts it.
void StartRide() {
    SceneGame::GetInstance()->OnClickCycling();
}

// The escape ending's keys and rain, without waiting for the video wall.
void ShowEndingKeys() {
    std::vector<ViewEnding2*> views;
    World::Get().SceneRoot().GetComponentsInChildren(views);
    ASSERT_EQ(views.size(), 1u);
    views[0]->ShowMessage();
}

// The missions popup on a tab, with rows claimable, in progress and claimed, and a chest ready.
void ShowMissions(PopupDailyQuest::Tab tab) {
    PreferencesStore& prefs = Services::Prefs();
    for (const auto& [key, value] : {std::pair<const char*, int>{"dq_p_Food", 3},
                                     {"dq_p_Wash", 2},
                                     {"dq_p_BallScore", 60},
                                     {"dq_c_BallScore", 1},
                                     {"dq_gauge", 50},
                                     {"dq_box_mask", 1},
                                     {"wq_p_Food", 15},
                                     {"wq_p_Upgrade", 2},
                                     {"wq_p_Score", 500},
                                     {"wq_c_Score", 1},
                                     {"wq_gauge", 30},
                                     {"ach_c_GoldEarned", 1},
                                     {"ballBestScore", 320},
                                     {"ach_c_BestScore", 4}})
        prefs.SetInt(key, value);
    prefs.SetString("ach_v_GoldEarned", "25000");
    prefs.SetString("ach_v_Food", "12");
    AchievementStore::Unload();  // the counters were read before they were written here
    PopupDailyQuest* popup = PopupDailyQuest::Create();
    ASSERT_NE(popup, nullptr);
    popup->SelectTab(tab);
}

// The desktop ad network's cards over the title, as the player sees them during an ad.
// Made again for every case: each case has a loop of its own.
SimAdOverlay& Overlay() {
    static std::unique_ptr<SimAdOverlay> overlay;
    overlay = std::make_unique<SimAdOverlay>(Services::Loop());
    return *overlay;
}
void ShowAdCard(AdFormat format, bool earned = false) {
    SimAdOverlay& overlay = Overlay();
    overlay.ShowCard(format, Services::Loop().UnscaledTime() + 5, nullptr, nullptr);
    if (earned) overlay.MarkRewardEarned();
}
// A boost with about four minutes left.
const std::string kBoostSave =
    R"({"isClear": 4, "AD2xManager.endtime_ad2x": ")" + std::to_string(1767225600000LL + 250000) + "\"}";
// The calendar mid-cycle: two days and two milestones taken, today's day and a chest to claim.
const std::string kAttendSave =
    R"({"isClear": 4, "attend-migrated": 1, "attend-total": 9, "attend-milestone-claimed": 3, "attend-day-key": 1})";
// The coupon popup with its longest hint in the language, and message n when n > 0.
void ShowCoupon(int message) {
    PopupCoupon* popup = PopupCoupon::Create();
    ASSERT_NE(popup, nullptr);
    std::string longest;
    for (int i = 1; i <= CouponHint::kCount; ++i) {
        const std::string hint = LocalizingManager::GetStr(CouponHint::HintKey(i));
        if (hint.size() > longest.size()) longest = hint;
    }
    popup->node()->Find("pop_coupon/hint/tf")->GetComponent<Text>()->text = longest;
    CouponManager* check = popup->Manager();
    ASSERT_NE(check, nullptr);
    if (message == PopupCoupon::kUsed) check->OnClose.Invoke();
    if (message == PopupCoupon::kNotValid || message == PopupCoupon::kUnreachable) {
        check->refusal = message == PopupCoupon::kNotValid ? CouponManager::Refusal::NotValid
                                                           : CouponManager::Refusal::Unreachable;
        check->OnCancel.Invoke();
    }
}

// The promotion popup with a picture of the usual size, as it shows once its download is in.
void ShowPromotion() {
    PopupCrossPromotion* popup = PopupCrossPromotion::Open({"rooracer", "com.tovelund.rooracer", "", ""});
    ASSERT_NE(popup, nullptr);
    popup->ShowPicture(DecodedPicture::Decode(test::EncodePicture(test::PictureKind::Png, 520, 360), {}, nullptr));
    ASSERT_TRUE(popup->Showing());
}

// New screens and popups join here.
const std::vector<ScreenCase>& Screens() {
    static const std::vector<ScreenCase> screens = {
        {"splash_tip1", "{}", "SceneSplash", nullptr, [](const ScreenKit& kit) { ShowSplashTip(1, kit); }},
        {"splash_tip2", "{}", "SceneSplash", nullptr, [](const ScreenKit& kit) { ShowSplashTip(2, kit); }},
        {"splash_tip3", "{}", "SceneSplash", nullptr, [](const ScreenKit& kit) { ShowSplashTip(3, kit); }},
        {"splash_tip4", "{}", "SceneSplash", nullptr, [](const ScreenKit& kit) { ShowSplashTip(4, kit); }},
        {"splash_tip5", "{}", "SceneSplash", nullptr, [](const ScreenKit& kit) { ShowSplashTip(5, kit); }},
        {"title", "{}", "SceneTitle", nullptr, nullptr},
        {"create", "{}", "SceneCreate", nullptr, [](const ScreenKit& kit) { TypeName(kit.longest_name); }},
        {"gallery", "{}", "gallery", nullptr, nullptr},
        {"language", "{}", "SceneTitle", "PopupLocal", [](const ScreenKit&) { PopupLocal::Create(); }},
        {"game", kPlayingSave, "SceneGame", nullptr, nullptr},
        {"game_stage1", R"({"isClear": 2})", "SceneGame", nullptr, nullptr},
        {"tutorial_premium", R"({"isClear": 2})", "SceneGame", "PopupTutorialPremium",
         [](const ScreenKit&) { ASSERT_NE(PopupTutorialPremium::Create(), nullptr); }},
        {"tutorial_premium_fill", R"({"isClear": 2})", "SceneGame", "PopupTutorialPremium",
         [](const ScreenKit& kit) {
             PopupTutorialPremium* lesson = PopupTutorialPremium::Create();
             ASSERT_NE(lesson, nullptr);
             kit.frames(20);
             // Page two as "done" shows it; the fill that closes it a second later is not started here.
             for (auto [path, on] : {std::pair{"dimmed", false}, {"pop_premium/mc_tutori_premium_1", false},
                                     {"pop_premium/mc_tutori_premium_2", true}})
                 lesson->node()->Find(path)->SetActive(on);
         }},
        {"game_not_enough", kPlayingSave, "SceneGame", nullptr,
         [](const ScreenKit&) { SceneGame::GetInstance()->PlayNotEnough(); }, 0, "Scene/Game/fx_not_enough/"},
        {"ball_game", kPlayingSave, "SceneGame", nullptr,
         [](const ScreenKit&) { SceneGame::GetInstance()->OnClickBall(); }, 40, "Scene/Game/popup/pop_ball/"},
        {"customise", kPlayingSave, "SceneGame", "PopupCustom",
         [](const ScreenKit&) { PopupCustom::Create(); }},
        {"name", kPlayingSave, "SceneGame", "PopupName", [](const ScreenKit&) { PopupName::Create(); }},
        {"upgrade_stage1", R"({"isClear": 2, "GoldManager.gold": "20"})", "SceneGame", "PopupUpgrade",
         [](const ScreenKit&) { PopupUpgrade::Create(); }},
        {"upgrade_progress30", PlayingSave(30), "SceneGame", "PopupUpgrade",
         [](const ScreenKit&) { PopupUpgrade::Create(); }},
        {"upgrade", kPlayingSave, "SceneGame", "PopupUpgrade",
         [](const ScreenKit&) { PopupUpgrade::Create(); }},
        // The popups' own messages, caught while they move (a not-enough message lasts half a second).
        {"upgrade_not_enough", kPlayingSave, "SceneGame", "PopupUpgrade",
         [](const ScreenKit&) { PopupUpgrade::Create()->PlayNotEnough(); }, 3},
        {"upgrade_complete", kPlayingSave, "SceneGame", "PopupUpgrade",
         [](const ScreenKit&) {
             std::vector<ViewUpgradeSlot*> slots;
             PopupUpgrade::Create()->node()->GetComponentsInChildren(slots);
             ASSERT_FALSE(slots.empty());
             PopupUpgrade::pop->PlayUpgradeComplete(*slots.front());
         },
         12},
        {"lv20_ball", kPlayingSave, "SceneGame", "PopupLv20",
         [](const ScreenKit&) { PopupLv20::Open(UpgradeDefine::AR_TYPE()[0]); }},
        {"lv20_sec", kPlayingSave, "SceneGame", "PopupLv20",
         [](const ScreenKit&) { PopupLv20::Open(UpgradeDefine::AR_TYPE()[1]); }},
        {"lv20_quality", kPlayingSave, "SceneGame", "PopupLv20",
         [](const ScreenKit&) { PopupLv20::Open(UpgradeDefine::AR_TYPE()[2]); }},
        {"shop_lv20", kPlayingSave, "SceneGame", "PopupShopLv20",
         [](const ScreenKit&) { PopupShopLv20::Create(); }},
        {"lock", kPlayingSave, "SceneGame", "PopupLock",
         [](const ScreenKit&) { Links().show_lock_notice("Unlock at Level 20"); }},
        {"lock_save_not_kept", kPlayingSave, "SceneGame", "PopupLock",
         [](const ScreenKit&) { Links().show_lock_notice("save_not_kept"); }},
        {"help1", kPlayingSave, "SceneGame", "PopupHelpUpgrade", [](const ScreenKit&) { ShowHelp(1); }},
        {"help2", kPlayingSave, "SceneGame", "PopupHelpUpgrade", [](const ScreenKit&) { ShowHelp(2); }},
        {"help3", kPlayingSave, "SceneGame", "PopupHelpUpgrade", [](const ScreenKit&) { ShowHelp(3); }},
        {"missions_daily", kPlayingSave, "SceneGame", "PopupDailyQuest",
         [](const ScreenKit&) { ShowMissions(PopupDailyQuest::Tab::Daily); }},
        {"missions_weekly", kPlayingSave, "SceneGame", "PopupDailyQuest",
         [](const ScreenKit&) { ShowMissions(PopupDailyQuest::Tab::Weekly); }},
        {"missions_achievements", kPlayingSave, "SceneGame", "PopupDailyQuest",
         [](const ScreenKit&) { ShowMissions(PopupDailyQuest::Tab::Achv); }},
        {"gift", kPlayingSave, "SceneGame", "PopupGift", [](const ScreenKit&) { PopupGift::Create(); }},
        {"key_shop", PlayingSave(20), "SceneGame", "PopupKey", [](const ScreenKit&) { PopupKey::Create(); }},
        {"escape_offer", PlayingSave(20), "SceneGame", "PopupEscape2",
         [](const ScreenKit&) { PopupEscape2::Create([] {}); }},
        {"key_shop_not_enough", PlayingSave(20), "SceneGame", "PopupKey",
         [](const ScreenKit& kit) {
             PopupKey* shop = PopupKey::Create();
             kit.frames(30);  // opened
             shop->OnNotEnoughKey();
         },
         3},
        // No gems for the doubled escape.
        {"escape_not_enough_gems", PlayingSave(20), "SceneGame", "PopupEscape2",
         [](const ScreenKit& kit) {
             PopupEscape2* offer = PopupEscape2::Create([] {});
             kit.frames(30);
             offer->OnClickDouble();
         },
         3},
        {"gift_waiting", kPlayingSave, "SceneGame", "PopupGift",
         [](const ScreenKit&) {
             GameData::SetTimeFever(GameData::GetTime());
             PopupGift::Create();
         }},
        {"game_fever_waiting", kPlayingSave, "SceneGame", nullptr,
         [](const ScreenKit&) { GameData::SetTimeFever(GameData::GetTime()); }},
        {"fever_start", kPlayingSave, "SceneGame", "PopupFever",
         [](const ScreenKit&) { PopupFever::CreateFree(); }},
        {"fever_round", kPlayingSave, "SceneGame", "PopupFever",
         [](const ScreenKit& kit) {
             PopupFever* fever = PopupFever::CreateFree();
             ASSERT_NE(fever, nullptr);
             kit.frames(30);
             fever->OnClick();
             kit.frames(50);
         }},
        {"ad_interstitial", "{}", "SceneTitle", nullptr,
         [](const ScreenKit&) { ShowAdCard(AdFormat::Interstitial); }, 40, "Persistent/[AdOverlay]/card/"},
        {"ad_rewarded", "{}", "SceneTitle", nullptr, [](const ScreenKit&) { ShowAdCard(AdFormat::Rewarded); },
         40, "Persistent/[AdOverlay]/card/"},
        {"ad_rewarded_earned", "{}", "SceneTitle", nullptr,
         [](const ScreenKit&) { ShowAdCard(AdFormat::Rewarded, true); }, 40, "Persistent/[AdOverlay]/card/"},
        {"ad_banner", "{}", "SceneTitle", nullptr, [](const ScreenKit&) { Overlay().ShowBanner(nullptr); },
         40, "Persistent/[AdOverlay]/banner/"},
        {"ad_consent", "{}", "SceneTitle", nullptr, [](const ScreenKit&) { Overlay().ShowConsent(nullptr); },
         40, "Persistent/[AdOverlay]/consent/"},
        {"game_boost", kBoostSave, "SceneGame", nullptr, nullptr, 40, "Scene/Game/UI/ad2x_timer/"},
        {"ad_test_panel", "{}", "TestAdMob", nullptr, nullptr},
        {"coupon", kPlayingSave, "SceneGame", "PopupCoupon", [](const ScreenKit&) { ShowCoupon(0); }},
        {"coupon_used", kPlayingSave, "SceneGame", "PopupCoupon",
         [](const ScreenKit&) { ShowCoupon(PopupCoupon::kUsed); }, 10},
        {"coupon_not_valid", kPlayingSave, "SceneGame", "PopupCoupon",
         [](const ScreenKit&) { ShowCoupon(PopupCoupon::kNotValid); }, 10},
        {"coupon_unreachable", kPlayingSave, "SceneGame", "PopupCoupon",
         [](const ScreenKit&) { ShowCoupon(PopupCoupon::kUnreachable); }, 10},
        {"reminder", kPlayingSave, "SceneGame", "PopupReminder",
         [](const ScreenKit&) { PopupReminder::Create(); }},
        {"promotion", "{}", "SceneTitle", "PopupCrossPromotion", [](const ScreenKit&) { ShowPromotion(); }},
        {"videos", "{}", "SceneTitle", "PopupYoutubeWindow", [](const ScreenKit&) { PopupYoutubeWindow::Create(); },
         80},
        {"ending_ride", kPlayingSave, "SceneGame", nullptr, [](const ScreenKit&) { StartRide(); }, 84},
        {"ending2_dark", kPlayingSave, "SceneEscapeEnding", nullptr, nullptr, 120},
        {"ending2_wall", kPlayingSave, "SceneEnding2", nullptr, nullptr, 140},
        {"ending2_keys", kPlayingSave, "SceneEnding2", nullptr, [](const ScreenKit&) { ShowEndingKeys(); }},
        {"options", kPlayingSave, "SceneGame", "PopupOption", [](const ScreenKit&) { PopupOption::Create(); }},
        {"exit", kPlayingSave, "SceneGame", "PopupExit",
         [](const ScreenKit&) { PopupManager::GetInstance().Open(PopupExit::kName); }},
        {"reset", kPlayingSave, "SceneGame", "PopupReset", [](const ScreenKit&) { PopupReset::Create(); }},
        {"store_sheet", kPlayingSave, "SceneGame", "PopupStoreSheet",
         [](const ScreenKit&) { ShowStoreSheet(".gem500", "4,99 €"); }},
        {"store_sheet_starter", kPlayingSave, "SceneGame", "PopupStoreSheet",
         [](const ScreenKit&) { ShowStoreSheet(".starterpack1", "¥160"); }},
        {"iap_deferred", kPlayingSave, "SceneGame", "PopupLock",
         [](const ScreenKit&) { IAPManager::tell_player("iap_deferred"); }},
        {"iap_failed", kPlayingSave, "SceneGame", "PopupLock",
         [](const ScreenKit&) { IAPManager::tell_player("iap_failed"); }},
        {"shop_gems", kPlayingSave, "SceneGame", "PopupPurchase", [](const ScreenKit&) { OpenShopAt("label_gem"); }},
        {"shop_special", kPlayingSave, "SceneGame", "PopupPurchase",
         [](const ScreenKit&) { OpenShopAt("label_special"); }},
        {"shop_boosts", kPlayingSave, "SceneGame", "PopupPurchase",
         [](const ScreenKit&) { OpenShopAt("label_boost"); }},
        {"shop_bonus", kPlayingSave, "SceneGame", "PopupPurchase",
         [](const ScreenKit&) { OpenShopAt("label_bonus"); }},
        {"shop_bonus_video", kPlayingSave, "SceneGame", "PopupPurchase",
         [](const ScreenKit&) {
             GameData::SaveEnable(ShopBonus::kMarkReminder, true);
             OpenShopAt("label_bonus");
         }},
        {"options_bonus_like", kPlayingSave, "SceneGame", "PopupOption",
         [](const ScreenKit&) {
             for (int mark : {ShopBonus::kMarkReminder, ShopBonus::kMarkVideo}) GameData::SaveEnable(mark, true);
             PopupOption::Create();
         }},
        {"attendance", kAttendSave, "SceneGame", "PopupRetention", [](const ScreenKit&) { PopupRetention::Create(); }},
        {"ask_bonus_gold", kPlayingSave, "SceneGame", "PopupAsk",
         [](const ScreenKit&) { AskBonusManager::UpdateMsgTutori(); }},
        {"ask_bonus_key", kPlayingSave, "SceneGame", "PopupAsk",
         [](const ScreenKit&) {
             for (int mark : {6, 18, 19, 20, 21}) GameData::SaveEnable(mark, true);
             AskBonusManager::UpdateMsgTutori();
         }},
        {"ask_rating", kPlayingSave, "SceneGame", "PopupAsk",
         [](const ScreenKit&) { RateManager::GetInstance().Show(); }},
        {"ask_helpdesk", kPlayingSave, "SceneGame", "PopupAsk", [](const ScreenKit&) { AskBonusManager::AskHelpDesk(); }},
    };
    return screens;
}

// Popup templates that no player sees.
const char* const kNotShown[] = {"PopupTest"};

// A table text with its "{n}" holes: the literal pieces between them, in order.
using Pieces = std::vector<std::string>;

Pieces SplitHoles(const std::string& s) {
    Pieces out(1);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::size_t close = s[i] == '{' ? s.find('}', i) : std::string::npos;
        if (close != std::string::npos && close > i + 1 &&
            s.find_first_not_of("0123456789", i + 1) == close) {
            out.emplace_back();
            i = close;
        } else {
            out.back() += s[i];
        }
    }
    return out;
}

// The table writes line breaks as "\\n".
std::string Unescaped(std::string cell) {
    for (std::size_t at = 0; (at = cell.find("\\n", at)) != std::string::npos;) cell.replace(at, 2, "\n");
    return cell;
}

bool MatchesHoles(const std::string& text, const Pieces& p) {
    if (p.size() == 1) return text == p[0];
    if (text.compare(0, p.front().size(), p.front()) != 0) return false;
    if (text.size() < p.front().size() + p.back().size() ||
        text.compare(text.size() - p.back().size(), p.back().size(), p.back()) != 0)
        return false;
    std::size_t at = p.front().size();
    const std::size_t end = text.size() - p.back().size();
    for (std::size_t k = 1; k + 1 < p.size(); ++k) {
        at = text.find(p[k], at);
        if (at == std::string::npos || at + p[k].size() > end) return false;
        at += p[k].size();
    }
    return at <= end;
}

// Whether a text has something to read: a letter of any script. Numbers (with the short scale's "K",
// "B", "aa"... after their digits), signs, icons and language codes are not texts.
bool HasLetters(const std::string& s) {
    if (std::find(std::begin(kLanguages), std::end(kLanguages), s) != std::end(kLanguages)) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (!std::isalpha(b)) continue;
            std::size_t end = i;
            while (end < s.size() && std::isalpha(static_cast<unsigned char>(s[end]))) ++end;
            const bool suffix = i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1])) && end - i <= 2;
            if (!suffix) return true;
            i = end - 1;
            continue;
        }
        if ((b & 0xC0) != 0xC0) continue;  // continuation bytes
        // Lead bytes: Latin-1 signs (× ÷ ·) and general punctuation, arrows and shapes are not letters.
        const auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (b == 0xC2 || (b == 0xC3 && (next == 0x97 || next == 0xB7))) continue;
        if (b == 0xE2 || b >= 0xF0) continue;
        return true;
    }
    return false;
}

class ScreenLanguages : public test::ScreenFixture, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        std::string error;
        window_ = test::OpenHeadlessWindow(&error);
        ASSERT_TRUE(window_) << error;
        auto rows = CSVParser::parseCSV("Data/local");
        ASSERT_TRUE(rows && !rows->empty());
        const CsvRow& header = rows->front();
        for (std::size_t r = 1; r < rows->size(); ++r)
            for (std::size_t c = 1; c < header.size() && c < (*rows)[r].size(); ++c)
                table_[header[c]].push_back(SplitHoles(Unescaped((*rows)[r][c])));
    }
    void TearDown() override {
        window_.reset();
        ScreenFixture::TearDown();
    }

    bool FromTable(const std::string& text, const std::string& language) const {
        auto it = table_.find(language);
        if (it == table_.end()) return false;
        for (const Pieces& p : it->second)
            if (MatchesHoles(text, p)) return true;
        return false;
    }

    // The longest of the chick names in this language: the one most likely to overflow.
    std::string LongestName() {
        TextStyle style;
        std::string longest;
        float widest = -1;
        for (int k = 1; k <= 33; ++k) {
            const std::string name = LocalizingManager::GetStr("gamelogic_pet_name" + std::to_string(k));
            const float w = window_->Context().MeasureText(name, style, 0).x;
            if (w > widest) {
                widest = w;
                longest = name;
            }
        }
        return longest;
    }

    // Builds the screen in this language and draws it; the problems found, one a line.
    std::string Show(const ScreenCase& screen, const std::string& language, const std::string& picture) {
        Boot boot;
        test::ResetGameState();
        ResetScreens();
        memory_prefs.DeleteAll();
        LocalizingManager::SetLanguage(language);
        window_->SetTextLanguage(language);
        const std::string name = LongestName();
        std::string error;
        EXPECT_TRUE(ApplyPreferencesSeed(screen.save, memory_prefs, &error)) << error;
        if (screen.save != "{}") {
            memory_prefs.SetString("firstName", name);
            memory_prefs.SetString("petName", name);
        }
        memory_prefs.SetString("option_localizing", language);
        boot.Start();
        World::Get().LoadScene(screen.scene);
        World::Get().EndFrame();
        // Long enough for services to answer, openings to finish and numbers to count up.
        Frames(10);
        if (screen.open) screen.open(ScreenKit{[this](int n) { Frames(n); }, name});
        Frames(screen.settle_frames);
        TextFit::ClearReports();
        window_->Render();
        window_->Render();  // a text is measured once it was drawn twice alike
        if (!window_->SaveScreenshot(picture, &error)) ADD_FAILURE() << error;

        // A popup or a part of a screen answers for its own texts; the screen under it has a case of its own.
        const std::string own = screen.scope ? screen.scope
                                : screen.popup
                                    ? std::string("Persistent/[PopupManager]/") + screen.popup + "/"
                                    : "";
        std::ostringstream problems;
        auto problem = [&](const std::string& path, const std::string& lang, const std::string& text,
                           const std::string& what) {
            if (path.rfind(own, 0) == 0)
                problems << "  " << path << " [" << lang << "] \"" << text << "\": " << what << "\n";
        };
        for (const auto& r : TextFit::Reports()) problem(r.path, r.language, r.text, r.problem);
        int shown = 0;
        World::Get().ForEachRoot([&](Node& root) {
            std::vector<Text*> texts;
            root.GetComponentsInChildren(texts);
            for (Text* t : texts) {
                if (!t->IsActiveAndEnabled() || t->style.color.a <= 0) continue;
                if (t->node()->Path().rfind(own, 0) == 0) ++shown;
                if (!HasLetters(t->text)) continue;
                const std::string& lang = t->style.language.empty() ? language : t->style.language;
                if (!FromTable(t->text, lang) && t->text != name)
                    problem(t->node()->Path(), lang, t->text, "not from the localisation table");
            }
        });
        if (shown == 0) problems << "  nothing under \"" << own << "\" is shown\n";
        World::Get().Reset();
        boot.Stop();
        return problems.str();
    }

    std::unique_ptr<DesktopWindow> window_;
    std::map<std::string, std::vector<Pieces>> table_;
};

TEST_P(ScreenLanguages, EveryTextFitsAndComesFromTheTable) {
    const ScreenCase& screen = GetParam();
    const std::filesystem::path folder = std::filesystem::path(WOBBLE_BINARY_DIR) / "screens" / screen.name;
    std::filesystem::create_directories(folder);
    for (const char* language : kLanguages) {
        const std::string problems =
            Show(screen, language, (folder / (std::string(language) + ".png")).string());
        EXPECT_TRUE(problems.empty()) << screen.name << " in " << language << ":\n" << problems;
    }
}

INSTANTIATE_TEST_SUITE_P(AllScreens, ScreenLanguages, ::testing::ValuesIn(Screens()),
                         [](const auto& info) { return std::string(info.param.name); });

// A popup template that lands without joining the table above is caught here.
TEST(ScreenLanguagesTable, EveryPopupTemplateIsShown) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(WOBBLE_SOURCE_DIR) + "/assets/prefabs/Popups")) {
        const std::string popup = entry.path().stem().string();
        const bool not_shown =
            std::find(std::begin(kNotShown), std::end(kNotShown), popup) != std::end(kNotShown);
        const bool listed = std::any_of(Screens().begin(), Screens().end(),
                                        [&](const ScreenCase& s) { return s.popup && popup == s.popup; });
        EXPECT_TRUE(listed || not_shown) << popup << " has no screen in the twelve-language test";
    }
}

}  // namespace
}  // namespace wobble
