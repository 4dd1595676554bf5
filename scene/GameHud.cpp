/*
 * Displays gold and production figures by looking up nodes by path and skipping those that are
 * absent. While enabled, it registers itself in the shared links and asks the managers to refresh
 * whenever upgrades or the boost change. Gold visibility combines the caller's wish with
 * overlayHidden, and the two captions also depend on the length of the long gold text. The ending
 * 2 methods park the gold text and hide the root, then undo both, using the saved x position.
 */
#include "scene/GameHud.h"

#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace wobble {

namespace {

constexpr const char* kRoot = "UI";
constexpr const char* kLeft = "UI/ui_left";
constexpr const char* kRight = "UI/ui_right";
constexpr const char* kViewBg = "UI/ui_right/viewBG";
constexpr const char* kViewBgFirst = "UI/ui_right/viewBG_first";
constexpr const char* kGold = "UI/ui_right/tf_gold";
constexpr const char* kGoldSub = "UI/ui_right/tf_gold_sub";
constexpr const char* kGoldShort = "UI/ui_right/tf_gold_short";
constexpr const char* kSecValue = "UI/ui_right/tf_sec_value";
constexpr const char* kIconCoin = "UI/ui_right/icon_coin";
constexpr const char* kIconGold = "UI/ui_right/icon_gold";
constexpr const char* kBallValue = "btns_bottom/tf_ball_value";
constexpr const char* kQualityValue = "btns_bottom/tf_quality_value";

GameHud* g_instance = nullptr;

// Length in 16-bit text units: code points above U+FFFF count twice.
int Utf16Length(const std::string& utf8) {
    int n = 0;
    for (unsigned char c : utf8) {
        // Continuation bytes are skipped, so each character counts once at its lead byte; a
        // four-byte lead counts again below. The two bytes of "é" give 1, the four bytes of an
        // emoji give 2.
        if ((c & 0xC0) != 0x80) ++n;
        if (c >= 0xF0) ++n;
    }
    return n;
}

}  // namespace

GameHud* GameHud::Instance() {
    return g_instance;
}

Event<>& GameHud::BoostChanged() {
    static Event<> event;
    return event;
}

float GameHud::GoldFontSize(int len) {
    // Longer numbers get smaller type: 14 units give 50, 15 and 16 give 45, 19 to 30 give 25, and
    // 31 or more give 18.333.
    if (len < 15) return 50;
    if (len <= 16) return 45;
    if (len == 17) return 40;
    if (len == 18) return 36.667f;
    if (len <= 30) return 25;
    return 18.333f;
}

Node* GameHud::Find(const char* path) const {
    return node()->Find(path);
}

Text* GameHud::TextAt(const char* path) const {
    Node* n = Find(path);
    return n ? n->GetComponent<Text>() : nullptr;
}

void GameHud::Show(Node* n, bool visible) {
    if (n) n->SetActive(visible);
}

void GameHud::SetAlpha(Text* text, float a) {
    if (text) text->style.color.a = a;
}

void GameHud::SetAlpha(Image* image, float a) {
    if (image) image->color.a = a;
}

void GameHud::Create() {
    created_ = true;
    std::string missing;
    for (const char* path : {kRoot, kLeft, kRight, kGold, kGoldShort, kGoldSub, kSecValue, kIconCoin})
        if (!Find(path)) missing += std::string(missing.empty() ? "" : ", ") + path;
    if (!missing.empty())
        Log::Warn("hud", node()->Path() + " lacks " + missing + "; those parts are skipped");
    // Taken before anything can park the text, so there is a real position to return to.
    if (Node* gold = Find(kGold)) tfGoldXSaved = gold->position.x;
    // The gold texts start transparent and the other parts inactive; SetGoldVisible brings back
    // the gold and its icon.
    SetAlpha(TextAt(kGold), 0);
    SetAlpha(TextAt(kGoldShort), 0);
    for (const char* path :
         {kIconCoin, kViewBg, kViewBgFirst, kGoldSub, kBallValue, kQualityValue, kIconGold})
        Show(Find(path), false);
}

void GameHud::OnEnable() {
    if (!created_) Create();
    g_instance = this;
    // Shown again while the escape had the gold parked: put it back, since the flag is cleared.
    if (ending2Hidden)
        if (Node* gold = Find(kGold)) gold->position.x = tfGoldXSaved;
    overlayHidden = false;
    ending2Hidden = false;
    ending2ProductionHud = false;
    Show(Find(kRoot), true);
    Show(Find(kLeft), true);
    Show(Find(kRight), true);
    // Registered before RefreshAll, so the links already point here when the managers are asked to
    // update. The flags are cleared earlier still, since a set overlayHidden would keep the gold
    // invisible.
    Links().gold_hud = this;
    Links().production_hud = this;
    RefreshAll();
    on_upgrades_ = UpgradeManager::OnChange.Add([this] { RefreshAll(); });
    // A boost change refreshes only the production figures, not the gold.
    on_boost_ = BoostChanged().Add([] { UpgradeManager::UpdateSec(); });
}

void GameHud::OnDisable() {
    on_upgrades_.Disconnect();
    on_boost_.Disconnect();
    // Another hud may have been enabled before this one goes; comparing with this keeps its
    // registration intact.
    if (g_instance == this) g_instance = nullptr;
    if (Links().gold_hud == this) Links().gold_hud = nullptr;
    if (Links().production_hud == this) Links().production_hud = nullptr;
}

void GameHud::OnDestroy() {
    OnDisable();
}

void GameHud::RefreshAll() {
    GoldManager::GetInstance().UpdateGold();
    UpgradeManager::UpdateSec();
}

void GameHud::SetOverlayHidden(bool hidden) {
    overlayHidden = hidden;
    Show(Find(kLeft), !hidden);
    if (hidden) {
        SetGoldVisible(false);
    } else {
        GoldManager::GetInstance().UpdateGold();
    }
}

void GameHud::SetGoldVisible(bool visible) {
    // The overlay wins: a request to show gold has no effect while overlayHidden is set.
    const bool shown = visible && !overlayHidden;
    // Remembered because the text setters call ShowCaptions later and must not bring captions back
    // while the gold is hidden.
    gold_shown_ = shown;
    const float alpha = shown ? 1 : 0;
    SetAlpha(TextAt(kGold), alpha);
    SetAlpha(TextAt(kGoldShort), alpha);
    Show(Find(kIconCoin), shown);
    // This background needs at least one level of kSec1, while the one below follows the gold
    // alone.
    Show(Find(kViewBg), shown && UpgradeManager::GetLevel(UpgradeManager::kSec1) > 0);
    Show(Find(kViewBgFirst), shown);
    // Hiding needs no alpha change here, because ShowCaptions deactivates the node.
    if (shown) SetAlpha(TextAt(kGoldSub), 1);
    ShowCaptions();
}

bool GameHud::ShortGoldAddsSomething(const std::string& long_text) {
    return Utf16Length(long_text) >= kShortFromLength;
}

bool GameHud::FractionAddsSomething(const std::string& long_text, const std::string& fraction) {
    return Utf16Length(long_text) <= kFractionUpToLength && !fraction.empty() && fraction != "0%";
}

void GameHud::ShowCaptions() {
    const Text* gold = TextAt(kGold);
    const std::string long_text = gold ? gold->text : std::string();
    Show(Find(kGoldShort), gold_shown_ && ShortGoldAddsSomething(long_text));
    Show(Find(kGoldSub), gold_shown_ && FractionAddsSomething(long_text, GoldSubText()));
}

void GameHud::SetEnding2Hidden(bool hidden) {
    // A second hide would save the parked x as the real one, and the gold could then never return
    // to its place.
    if (hidden == ending2Hidden) return;
    ending2Hidden = hidden;
    Node* gold = Find(kGold);
    if (hidden) {
        if (gold) {
            tfGoldXSaved = gold->position.x;
            gold->position.x = kParkedGoldX;
        }
        Show(Find(kRoot), false);
        ending2ProductionHud = false;
        // The inactive root already hides everything; the flag keeps a later SetGoldVisible(true)
        // from turning the gold on.
        overlayHidden = true;
        return;
    }
    if (gold) gold->position.x = tfGoldXSaved;
    Show(Find(kRoot), true);
    Show(Find(kRight), true);
    ending2ProductionHud = false;
    // Clears the flag, shows the left group and asks for a gold update.
    SetOverlayHidden(false);
}

void GameHud::ShowEnding2ProductionHud() {
    Show(Find(kRoot), true);
    // ending2Hidden stays set here, so a later SetEnding2Hidden(false) still passes its early
    // return and restores the full hud.
    if (Node* gold = Find(kGold)) gold->position.x = tfGoldXSaved;
    overlayHidden = false;
    ending2ProductionHud = true;
    Show(Find(kLeft), false);
    Show(Find(kRight), true);
    RefreshAll();
}

void GameHud::ApplyGoldFontSize(int len) {
    if (Text* t = TextAt(kGold)) t->style.size = GoldFontSize(len);
}

void GameHud::SetLongGold(const std::string& text) {
    Text* t = TextAt(kGold);
    if (!t) return;
    // Stored first, because ShowCaptions reads the long text back from the node to decide which
    // captions fit.
    t->text = text;
    ApplyGoldFontSize(Utf16Length(text));
    ShowCaptions();
}

void GameHud::SetShortGold(const std::string& text) {
    // No caption check is needed: whether the short form shows depends on the long text, not on
    // this one.
    if (Text* t = TextAt(kGoldShort)) t->text = text;
}

void GameHud::SetGoldFraction(const std::string& text) {
    // Written before ShowCaptions, which hides the caption for an empty fraction or "0%".
    if (Text* t = TextAt(kGoldSub)) t->text = text;
    ShowCaptions();
}

void GameHud::SetProductionLine(int family, bool visible, const std::string& text) {
    const char* path = family == UpgradeManager::kFamilyQuality ? kQualityValue
                       : family == UpgradeManager::kFamilyBall  ? kBallValue
                       : family == UpgradeManager::kFamilySec   ? kSecValue
                                                                : nullptr;
    if (!path) {
        Log::Warn("hud", "no production line for family " + std::to_string(family));
        return;
    }
    Node* n = Find(path);
    if (!n) return;
    n->SetActive(visible);
    // The tags under the buttons hold their text in a child that wraps it over two lines.
    Text* t = n->GetComponent<Text>();
    // The child is tried only when the node has no Text of its own. The text is written even if
    // the line is hidden.
    if (!t)
        if (Node* value = n->Find("tf_value")) t = value->GetComponent<Text>();
    if (t) t->text = text;
}

std::string GameHud::ShortGoldText() const {
    const Text* t = TextAt(kGoldShort);
    return t ? t->text : std::string();
}

std::string GameHud::SecValueText() const {
    const Text* t = TextAt(kSecValue);
    return t ? t->text : std::string();
}

std::string GameHud::GoldSubText() const {
    const Text* t = TextAt(kGoldSub);
    // A missing node or Text reads as empty, which ShowCaptions treats as no fraction to show.
    return t ? t->text : std::string();
}

float GameHud::GoldTextX() const {
    // While ending 2 has the gold parked, this is the parked x; 0 can also mean that the node is
    // absent.
    const Node* n = Find(kGold);
    return n ? n->position.x : 0;
}

}  // namespace wobble
