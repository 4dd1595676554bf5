/*
 * Offers the player a bonus in a yes/no popup once their gold reaches certain amounts.
 * UpdateMsgTutori checks the screen, the gold and the stored time, picks one row of the table and
 * hands its reward to Pay through the popup's yes callback. UpdateMsgTutoriDelay runs the same
 * check later. The help desk question shares the popup but skips those checks and pays nothing.
 */
#include "tutorial/AskBonusManager.h"

#include <algorithm>
#include <cmath>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/StringUtil.h"
#include "economy/TimeSync.h"
#include "economy/UpgradeManager.h"
#include "fever/FeverRain.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/TextNumbers.h"
#include "progression/RewardFx.h"
#include "scene/SceneGame.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/HapticManager.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"
#include "tutorial/PopupAsk.h"

namespace wobble {

// Kept in rising order of gold needed, because the search takes the first row that fits. The last
// column is only the text put into the message: Pay has its own shower size and key count, so
// change both together. A null there means the computed gold amount is shown.
const std::array<AskBonusManager::Row, 6> AskBonusManager::kRows{{
    {6, 100, "PopAsk-msg1", Reward::Gold, nullptr},
    {18, 1000, "PopAsk-msg3", Reward::Rain, "5"},
    {19, 10000, "PopAsk-msg4", Reward::Rain, "5"},
    {20, 100000, "PopAsk-msg5", Reward::Gold, nullptr},
    {21, 1000000, "PopAsk-msg7", Reward::Gold, nullptr},
    {22, 10000000, "PopAsk-msg8", Reward::Key, "1"},
}};

namespace {
// The search resumes after the inserted text, so a replacement that contains the pattern cannot
// loop forever. The pattern must not be empty.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// An x of 9999 or more counts as moved off the screen. With no game screen or no gold node the
// answer is false, so that alone does not hold back an offer.
bool GoldHudMovedAway() {
    SceneGame* game = SceneGame::GetInstance();
    Node* gold = game ? game->node()->Find("UI/ui_right/tf_gold") : nullptr;
    return gold && gold->position.x >= 9999;
}

const char* IconOf(AskBonusManager::Reward reward) {
    switch (reward) {
        case AskBonusManager::Reward::Key:
            return "art/ui/key.svg";
        default:
            return "art/ui/coin.svg";
    }
}
}  // namespace

std::string AskBonusManager::FormatMsg(const std::string& key, const std::string& arg) {
    std::string text = LocalizingManager::GetStr(key);
    ReplaceAll(text, "[[0]]", arg);
    ReplaceAll(text, "{0}", arg);
    return text;
}

// Ten times the larger of the two values: 5 and 40 give 400. Infinite or NaN inputs count as 0,
// and the last check catches an overflow from the multiplication.
double AskBonusManager::GoldBonus() {
    const double first = UpgradeManager::GetValue(UpgradeManager::kSec1, 1);
    const double total = UpgradeManager::GetTotalValue(UpgradeManager::kFamilySec);
    const double bonus = 10 * std::max(std::isfinite(first) ? first : 0, std::isfinite(total) ? total : 0);
    return std::isfinite(bonus) ? bonus : 0;
}

// Not a plain query: a true result also stores now_ms as the latest time, which starts a new
// spacing. A missing or unreadable time counts as 0 and passes.
bool AskBonusManager::TimerAllows(double now_ms) {
    PreferencesStore& store = Services::Prefs();
    const auto parsed = ParseDouble(store.GetString(kTimeKey, ""));
    double last = parsed && std::isfinite(*parsed) ? *parsed : 0;
    if (last > now_ms + kSpacing_ms) {
        // A time ahead of the clock (the clock went back) is moved to just one spacing ago.
        last = now_ms - kSpacing_ms;
        store.SetString(kTimeKey, DoubleToRoundTrip(last));
    }
    // A gap of exactly one spacing is still refused, so a time just moved back above refuses this
    // call and lets a later one through.
    if (last != 0 && now_ms - last <= kSpacing_ms) return false;
    store.SetString(kTimeKey, DoubleToRoundTrip(now_ms));
    return true;
}

bool AskBonusManager::UpdateMsgTutori() {
    if (GameData::IsClear() < 4 || PopupManager::GetInstance().IsOpenedPopup() || GoldHudMovedAway())
        return false;
    const double gold = GoldManager::GetInstance().Gold();
    for (const Row& row : kRows) {
        // Written as a negated >= so that NaN gold fails too. With 15000 gold the rows for 100,
        // 1000 and 10000 qualify, and the first whose mark is enabled wins.
        if (!(gold >= row.need) || !GameData::IsEnable(row.mark)) continue;
        // Asked only once a row fits, because a yes uses up the spacing. A refusal ends the
        // search, as the time is the same for the other rows.
        if (!TimerAllows(TimeSync::GetTime())) return false;
        GameData::SaveEnable(row.mark, true);
        FirebaseAnalyticsManager::Log(PopAskEventName(row.need));
        PopupAsk* ask = PopupAsk::Create();
        if (!ask) return false;
        ask->need = row.need;
        // The amount is fixed now: "yes" pays exactly what the message promised.
        const double bonus = row.reward == Reward::Gold ? GoldBonus() : 0;
        ask->SetMessage(FormatMsg(row.key, row.argument ? row.argument : StringUtil::ParseMoney(bonus)));
        ask->SetIcon(IconOf(row.reward));
        ask->OnClickYes = [reward = row.reward, bonus] { Pay(reward, bonus); };
        return true;
    }
    return false;
}

void AskBonusManager::UpdateMsgTutoriDelay(double delay_ms) {
    // Only on the game screen that asked: a check that comes due after it went opens nothing elsewhere.
    SceneGame* game = SceneGame::GetInstance();
    if (!game) return;
    // Delay takes seconds, so 1500 ms becomes 1.5. The handle is kept instead of the pointer,
    // which could dangle by then.
    Services::Loop().Delay(delay_ms / 1000.0, [asked = game->handle()] {
        SceneGame* now = SceneGame::GetInstance();
        if (now && now->handle() == asked) UpdateMsgTutori();
    });
}

// The gold amount matters only for Reward::Gold; the other rewards ignore it.
void AskBonusManager::Pay(Reward reward, double gold) {
    GoldManager& wallet = GoldManager::GetInstance();
    SoundManager& sound = SoundManager::GetInstance();
    switch (reward) {
        case Reward::Gold: {
            wallet.SetGold(wallet.Gold() + gold);
            FxFlyCan::Play(gold, std::nullopt, HapticManager::Level::Small);
            // The wallet is already credited here, so a label that cannot be created costs only
            // the visual.
            if (FXGold* label = FXGold::Create(0, 0)) {
                label->SetValue(gold);
                label->node()->scale = {2, 2};
            }
            break;
        }
        case Reward::Rain: {
            Node* layer = PopupManager::GetInstance().node();
            if (!layer) break;
            FeverRain::Shower shower;
            shower.items = kRainItems;
            // The first item waits one interval too, so the shower starts at its regular pace.
            shower.first_delay_sec = kRainInterval_sec;
            shower.interval_sec = kRainInterval_sec;
            FeverRain::StartShower(*layer, std::move(shower));
            break;
        }
        case Reward::Key: {
            sound.PlaySFX("sound_healing", 1);
            wallet.AddKey(1);
            FxFlyKey::Play(1);
            if (FXKey* label = FXKey::Create(0, 0)) {
                label->SetValue(1);
                label->node()->scale = {2, 2};
            }
            // Fetches the sound manager again when it fires instead of capturing the local
            // reference.
            Services::Loop().Delay(0.5, [] { SoundManager::GetInstance().PlaySFX("sound_bonus", 3); });
            break;
        }
    }
}

// Joined as it stands, so a setting that ends in a slash would give a double slash.
std::string AskBonusManager::SupportUrl() {
    return Services::Settings().service_url + "/support";
}

void AskBonusManager::AskHelpDesk() {
    PopupAsk* ask = PopupAsk::Create();
    if (!ask) return;
    ask->need = kHelpDeskNeed;
    FirebaseAnalyticsManager::Log(PopAskEventName(kHelpDeskNeed));
    ask->SetMessage(LocalizingManager::GetStr("helpdesk"));
    ask->SetIcon("art/services/hint_bulb.svg");
    ask->OnClickYes = [] {
        const std::string url = SupportUrl();
        // The callback holds its own copy of the address, since it may run after this handler has
        // returned.
        Services::Browse().OpenUrl(url, [url](bool opened) {
            if (!opened) Log::Warn("ask", "the support page " + url + " could not be opened");
        });
    };
}

}  // namespace wobble
