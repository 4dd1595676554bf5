/*
 * Runs the upgrade shop: a scrolling list with one row per upgrade type, of which progress decides
 * how many show, plus the hints and help that lead a new player through the first purchases.
 * Enabling subscribes to the wallet and new-slot events, builds the rows once and then sets
 * scroll, gold, rows and tutorial in that order, because the later steps use the rows. A first
 * purchase comes in through PlayUpgradeComplete, which may open a help popup. The lock_close flag
 * and useBackButton together hold the shop open until that help closes. Hiding saves the scroll
 * position and undoes what the showing set up.
 */
#include "progression/PopupUpgrade.h"

#include "progression/PopupHelpUpgrade.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "economy/UpgradeManager.h"
#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/scene/Template.h"
#include "platform/tween/NodeTimers.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "progression/NotEnoughFx.h"
#include "progression/RewardFx.h"
#include "progression/ViewCurrency.h"
#include "progression/ViewUpgradeSlot.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"
#include "shell/PopupManager.h"
#include "tutorial/TutorialMarks.h"

namespace wobble {

PopupUpgrade* PopupUpgrade::pop = nullptr;
// Unlike pop, this is not cleared on hiding, so ApplySaveScrollY can still reach a hidden shop.
NodeHandle PopupUpgrade::any_instance_;
std::function<void(bool)> PopupUpgrade::on_shop_hud;
std::function<void(const std::string&, Node*)> PopupUpgrade::on_tutorial;
std::function<PopupBase*(int)> PopupUpgrade::open_help = [](int) -> PopupBase* {
    // Without the page hook the help popup opens on its own first page.
    return PopupManager::GetInstance().Open("PopupHelpUpgrade");
};
std::function<PopupBase*(int)> PopupUpgrade::open_lv20 = [](int) -> PopupBase* {
    return PopupManager::GetInstance().Open("PopupLv20");
};
std::function<PopupBase*()> PopupUpgrade::open_shop_lv20 = []() -> PopupBase* {
    return PopupManager::GetInstance().Open("PopupShopLv20");
};

namespace {
constexpr int kMarkPremiumCan = 15, kMarkShopKeyFx = 16, kMarkHelpBall = 43, kMarkHelpSec = 44,
              kMarkHelpQuality = 45, kMarkShopLv20 = 58;
constexpr const char* kViewport = "pop_shop/viewport";
constexpr const char* kContent = "pop_shop/viewport/content";

// Consumes a pending one-time mark; true when it was pending.
bool Consume(int mark) {
    if (TutorialMarks::Get(mark)) return false;
    TutorialMarks::Set(mark);
    return true;
}

// Searches depth first, a node before its children, and returns the first match. The pointer leads
// into j, so the document must outlive it. Anything but an object gives nullptr, which also covers
// a document that failed to parse.
const nlohmann::json* FindByName(const nlohmann::json& j, const std::string& name) {
    if (!j.is_object()) return nullptr;
    if (j.value("name", std::string()) == name) return &j;
    if (auto it = j.find("children"); it != j.end() && it->is_array())
        for (const auto& c : *it)
            if (const auto* found = FindByName(c, name)) return found;
    return nullptr;
}

// Where row i sits in the list content, rounded to a whole pixel so its outline stays crisp.
float RowCentreY(int i) {
    // Rows hang down from the top of the content, hence the minus. With a row height of 101, row 0
    // would sit at -50 and row 1 at -151.
    return -std::floor((static_cast<float>(i) + 0.5f) * ViewUpgradeSlot::kRowHeight);
}
}  // namespace

PopupUpgrade* PopupUpgrade::Create() {
    // OnEnableChild sets pop as well; here it also becomes nullptr when the popup could not open.
    pop = PopupManager::GetInstance().Open<PopupUpgrade>(kName);
    return pop;
}

void PopupUpgrade::Open() {
    PopupBase::Open();
    // Comes after the base call, so the advert opens later than the shop it is meant to cover.
    InitShopLv20();
}

float PopupUpgrade::ScrollY() const {
    Node* view = node()->Find(kViewport);
    Node* content = node()->Find(kContent);
    if (!view || !content) return 0;
    // The offset is measured from the content position that lines up with the top of the viewport.
    // In a viewport 600 high, content at y 320 gives 20, and SetScrollY(20) puts it back at 320.
    return content->position.y - view->size.y * 0.5f;
}

void PopupUpgrade::SetScrollY(float y) {
    Node* view = node()->Find(kViewport);
    Node* content = node()->Find(kContent);
    if (!view || !content) return;
    content->position.y = view->size.y * 0.5f + y;
    // Without this, movement left from a drag would carry the list away from the position just
    // set.
    if (auto* sv = view->GetComponent<ScrollView>()) sv->StopMovement();
}

void PopupUpgrade::ApplySaveScrollY() {
    // The shown shop comes first, else the one enabled last if it still exists.
    PopupUpgrade* p = pop ? pop : Resolve<PopupUpgrade>(any_instance_);
    if (p) p->SetScrollY(GameData::SaveScrollY());
}

void PopupUpgrade::Tutorial(const std::string& what, Node* target) {
    if (on_tutorial) on_tutorial(what, target);
}

void PopupUpgrade::OnEnableChild() {
    pop = this;
    any_instance_ = handle();
    // These flags describe a single showing, so a reused popup must start it with all of them off.
    isUpgradeBall = isUpgradeQuality = shopLv20Dismissed = false;
    // On the first run with nothing bought yet the shop may not be left; the first purchase, or
    // the close of its help, lifts this. InitTutori reads the flag below, so it is set early.
    lock_close = GameData::IsClear() <= 1 && UpgradeManager::GetProgress() <= 0;
    if (on_shop_hud) on_shop_hud(true);
    FirebaseAnalyticsManager::Log("game-shop");

    connections_.clear();
    // Callbacks capture the handle, so an event that arrives after the popup is gone finds nothing
    // and does nothing.
    const NodeHandle h = handle();
    for (const char* path : {"pop_shop/btn_close", "btn_dimmed"}) {
        Node* n = node()->Find(path);
        if (auto* b = n ? n->GetComponent<Button>() : nullptr)
            connections_.emplace_back(b->onClick.Add([h] {
                if (auto* self = Resolve<PopupUpgrade>(h)) self->OnClickClose();
            }));
    }
    GoldManager& wallet = GoldManager::GetInstance();
    connections_.emplace_back(wallet.OnChange.Add([h] {
        if (auto* self = Resolve<PopupUpgrade>(h)) self->RefreshGold();
    }));
    connections_.emplace_back(wallet.OnChangeKey.Add([h] {
        if (auto* self = Resolve<PopupUpgrade>(h)) self->OnKeyChange();
    }));
    connections_.emplace_back(UpgradeManager::OnNewSlot.Add([h] {
        if (auto* self = Resolve<PopupUpgrade>(h)) self->OnNewSlot();
    }));
    if (Node* fx = node()->Find("pop_shop/fx_getKey")) fx->SetActive(false);
    if (Node* title = node()->Find("pop_shop/tf_title"))
        if (auto* t = title->GetComponent<Text>()) t->text = LocalizingManager::GetStr("upgrade_title");

    // The rows must exist before the calls below: RefreshGold and InitTutori can point at a row,
    // and UpdateAllSlots decides which are shown.
    InitSlots();
    SetScrollY(GameData::SaveScrollY());
    RefreshGold();
    UpdateAllSlots();
    InitTutori();
}

void PopupUpgrade::OnDisableChild() {
    // The position lives in GameData between showings, and OnEnableChild reads it back.
    GameData::SetSaveScrollY(ScrollY());
    FirebaseAnalyticsManager::Log("game-shop-close");
    if (pop == this) pop = nullptr;
    connections_.clear();
    lv20_connection_ = ScopedConnection();
    help_connection_ = ScopedConnection();
    for (NodeHandle& fx : fxMessages)
        if (Node* n = fx.Get()) {
            // The tween's completion erases from this same list and destroys the node, so it is
            // stopped before the loop destroys the node itself.
            Tweens::KillAll(fx);
            n->Destroy();
        }
    fxMessages.clear();
    Tutorial("remove", nullptr);
    // The effect of a first ball or quality purchase waits until the shop is out of the way, so
    // the flags set at purchase are spent here.
    if (isUpgradeBall) Tutorial("ball_fx", nullptr);
    if (isUpgradeQuality) Tutorial("cycle_fx", nullptr);
    if (on_shop_hud) on_shop_hud(false);
    Tutorial("shop_closed", nullptr);
}

void PopupUpgrade::OnClickClose() {
    // The close button and the dimmed area both come through here, so a locked shop ignores taps
    // on either.
    if (useBackButton) Close();
}

void PopupUpgrade::InitSlots() {
    if (isSlotInit) return;
    // Set before anything can fail, so a broken template is reported once and not read again at
    // each showing.
    isSlotInit = true;
    Node* content = node()->Find(kContent);
    if (!content) {
        Log::Warn("upgrade", "PopupUpgrade has no viewport/content; no rows");
        return;
    }
    // Rows are built from the hidden row inside the popup's own template.
    std::string text;
    nlohmann::json doc;
    // Parsing runs without exceptions. An unreadable or malformed file leaves no object to search,
    // and both end in the warning below.
    if (Assets::ReadText(Assets::Resolve(std::string(PopupManager::kPopupFolder) + kName, ".json"), &text))
        doc = nlohmann::json::parse(text, nullptr, false);
    const nlohmann::json* row = FindByName(doc, kRowTemplate);
    if (!row) {
        Log::Warn("upgrade", "PopupUpgrade template has no row; no rows");
        return;
    }
    const auto& order = UpgradeDefine::AR_TYPE();
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::vector<std::string> errors;
        std::unique_ptr<Node> built = Templates::Build(*row, "PopupUpgrade row", &errors);
        // Stopping, not skipping, keeps slots in step with the type order: index i is always the
        // row of order[i].
        if (!built) break;
        for (const auto& e : errors) Log::Warn("upgrade", e);
        built->SetName("slot_" + std::to_string(i));
        // The template row is hidden, so its copies start hidden and need switching on.
        built->SetActive(true);
        built->position = {0, RowCentreY(static_cast<int>(i))};
        Node* n = content->AddChild(std::move(built));
        auto* slot = n->GetComponent<ViewUpgradeSlot>();
        if (!slot) slot = n->AddComponent<ViewUpgradeSlot>();
        // Star numbers count from 1, while the row index counts from 0.
        slot->SetStarNum(static_cast<int>(i) + 1);
        slot->Init(order[i]);
        slots.push_back(slot);
    }
}

void PopupUpgrade::RefreshGold() {
    if (Node* n = node()->Find("pop_shop/viewGold"))
        if (auto* v = n->GetComponent<ViewGold>()) v->Refresh();
    // Moved to the end one after another, the three views become the last siblings in the order
    // gold, gem, key.
    for (const char* path : {"pop_shop/viewGold", "pop_shop/viewGem", "pop_shop/viewKey"})
        if (Node* n = node()->Find(path)) n->SetAsLastSibling();
    // More gold can make the first quality upgrade affordable, so the hint is tested at each
    // change of gold.
    QualityTutorial();
}

void PopupUpgrade::Refresh() {
    RefreshGold();
    // Rows that are hidden can wait, because UpdateAllSlots refreshes a row when it shows it.
    for (ViewUpgradeSlot* s : slots)
        if (s->node()->ActiveInHierarchy()) s->Refresh();
}

void PopupUpgrade::UpdateAllSlots() {
    // With progress a, rows 0 to a + 1 show. At a = 0 these are rows 0 and 1: row 0 is the current
    // one and row 1 the one still to come. At a = 3 five rows show, if that many were built.
    const int a = UpgradeManager::GetProgress();
    if (Node* view = node()->Find(kViewport))
        if (auto* sv = view->GetComponent<ScrollView>()) {
            // Scrolling and clipping start together at progress 3; below that the short list stays
            // put and may draw past the viewport.
            sv->vertical = a > 2;
            sv->clip = a > 2;
        }
    int shown = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const int k = static_cast<int>(i);
        const bool show = k <= a + 1;
        slots[i]->SetListState(show, k != a + 1, k == a);
        if (show) {
            slots[i]->Refresh();
            ++shown;
        }
    }
    if (Node* content = node()->Find(kContent)) {
        // The height follows the rows shown, not the rows built, so hidden rows add no empty space
        // to scroll into.
        content->size.y = static_cast<float>(shown) * ViewUpgradeSlot::kRowHeight;
        // While the list is short it does not fill the panel; the places of the upgrades to come do.
        if (Node* more = content->Find("more_hint")) {
            const bool short_list = a <= 2 && shown < static_cast<int>(slots.size());
            more->SetActive(short_list);
            // The number of rows shown is also the index of the next one, so the hint lands in its
            // place: after rows 0 to 2 it takes place 3.
            more->position.y = RowCentreY(shown);
            if (Node* label = more->Find("tf_more"))
                if (auto* t = label->GetComponent<Text>())
                    t->text = LocalizingManager::GetStr("upgrade_more");
        }
    }
}

void PopupUpgrade::OnNewSlot() {
    // The rows come first, so the tutorial points at a row that is already visible.
    UpdateAllSlots();
    InitTutori();
    QualityTutorial();
}

void PopupUpgrade::InitTutori() {
    const int a = UpgradeManager::GetProgress();
    Node* close = node()->Find("pop_shop/btn_close");
    if (GameData::IsClear() > 3 || a > 0) {
        // Past the opening phase, closing takes some progress and no lock. With progress 1 and
        // lock_close still set, the button stays hidden until the help closes and clears the flag.
        const bool allowed = a > 0 && !lock_close;
        if (close) close->SetActive(allowed);
        useBackButton = allowed;
    } else {
        if (Consume(kMarkShopKeyFx)) FirebaseAnalyticsManager::Log("game-shop-key-fx");
        if (close) close->SetActive(false);
        useBackButton = false;
    }
    // The hand belongs to the first row until the first upgrade is bought; the other rows are told
    // to drop theirs.
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i]->SetTutoriHand(i == 0 && a == 0);
    if (a == 1 && slots.size() > 1) Tutorial("slot", slots[1]->SlotRoot());
    QualityTutorial();
}

void PopupUpgrade::QualityTutorial() {
    // The hint has a narrow window: progress exactly 2 and the first quality upgrade not yet
    // bought.
    if (UpgradeManager::GetProgress() != 2 || UpgradeManager::GetLevel(UpgradeManager::kQuality1) != 0)
        return;
    // Fewer rows than this exist if building stopped early, and slots[2] is used below.
    if (slots.size() < 3) return;
    // Pointing at a row the player cannot pay for would lead nowhere, so the price of level 0 is
    // checked first.
    if (GoldManager::GetInstance().Gold() >= UpgradeManager::GetPay(UpgradeManager::kQuality1, 0))
        Tutorial("slot", slots[2]->SlotRoot());
}

void PopupUpgrade::InitShopLv20() {
    // The advert is for early runs, and one dismissal keeps it away until the shop is enabled
    // again.
    if (shopLv20Dismissed || GameData::IsClear() > 3 || !TutorialMarks::Get(kMarkPremiumCan)) return;
    if (GoldManager::GetInstance().Gold() >= kLv20AdvertGold) return;
    if (UpgradeManager::GetLevel(UpgradeManager::kSec1) >= 20) return;
    // The mark limits the log entry to one; the advert itself may come back at a later opening
    // while the conditions hold.
    if (Consume(kMarkShopLv20)) FirebaseAnalyticsManager::Log("game-shop-lv20");
    SetScrollY(20);
    PopupBase* advert = open_shop_lv20 ? open_shop_lv20() : nullptr;
    if (!advert) return;
    const NodeHandle h = handle();
    lv20_connection_ = advert->OnClose.Add([h] {
        if (auto* self = Resolve<PopupUpgrade>(h)) {
            self->shopLv20Dismissed = true;
            self->lv20_connection_ = ScopedConnection();
        }
    });
}

void PopupUpgrade::OnKeyChange() {
    const int gained = GoldManager::GetInstance().GotKeys();
    // Spending keys also raises this event, and then there is nothing to celebrate.
    if (gained <= 0) return;
    SoundManager::GetInstance().PlaySFX("sound_bonus", 3);
    FxFlyKey::Play(gained);
    if (FXKey* label = FXKey::Create(0, 0)) label->node()->scale = {2, 2};
}

void PopupUpgrade::ShowMessage(const std::string& resource, bool rise) {
    Node* n = AddPopupMessage(node(), resource);
    if (!n) return;
    const NodeHandle fh = n->Handle();
    // Remembered so that OnDisableChild can remove messages still in flight when the shop hides.
    fxMessages.push_back(fh);
    auto tween = rise ? Tweens::MoveTo(n, {0, 50}, 1.0f, Ease::Linear)
                      : Tweens::MoveTo(n, {0, 100}, 0.5f, Ease::InQuad);
    tween.OnComplete([h = handle(), fh] {
        // The list entry goes if the shop still exists; the node is destroyed either way.
        if (auto* self = Resolve<PopupUpgrade>(h)) std::erase(self->fxMessages, fh);
        if (Node* f = fh.Get()) f->Destroy();
    });
}

void PopupUpgrade::PlayNotEnough() {
    ShowMessage("Prefabs/UI/fx_not_enough", false);
    // The shake starts a moment later, so both the shop and its gold view are looked up again.
    NodeTimers::After(handle(), 0.01, [h = handle()] {
        auto* self = Resolve<PopupUpgrade>(h);
        if (Node* gold = self ? self->node()->Find("pop_shop/viewGold") : nullptr)
            ViewUpgradeSlot::ShakeX(gold);
    });
}

void PopupUpgrade::HelpMark(int mark, int n) {
    // The page number becomes part of the event name, so page 3 logs game-PopHelpUpgrade3, once
    // per mark.
    if (Consume(mark)) FirebaseAnalyticsManager::Log("game-PopHelpUpgrade" + std::to_string(n));
}

PopupBase* PopupUpgrade::OpenHelp(int n) {
    // Callers must accept nullptr: from the fourth clear on, or without a hook, no help opens.
    if (GameData::IsClear() > 3 || !open_help) return nullptr;
    PopupBase* help = open_help(n);
    if (!help) return nullptr;
    // It opens hidden and shows after a beat, so the purchase feedback reads first. The help pages fade
    // in through their own visibility; other popups are simply switched on.
    if (auto* page = dynamic_cast<PopupHelpUpgrade*>(help)) {
        page->SetVisible(false);
        // The help may be closed and gone before the delay ends, so the timer holds its handle and
        // not the pointer.
        NodeTimers::After(handle(), kHelpDelay_sec, [hh = help->node()->Handle()] {
            if (auto* p = Resolve<PopupHelpUpgrade>(hh)) p->SetVisible(true);
        });
        return help;
    }
    help->node()->SetActive(false);
    NodeTimers::After(handle(), kHelpDelay_sec, [hh = help->node()->Handle()] {
        if (Node* n = hh.Get()) n->SetActive(true);
    });
    return help;
}

void PopupUpgrade::PlayUpgradeComplete(ViewUpgradeSlot& slot) {
    ShowMessage("Prefabs/UI/fx_upgrade_complete", true);
    slot.PlayGrowEffect();
    const int type = slot.Type();
    // The level must already be raised when this is called: exactly 1 means a first purchase, and
    // later levels get just the message and the grow effect.
    if (UpgradeManager::GetLevel(type) != 1) return;
    const NodeHandle h = handle();
    Node* close = node()->Find("pop_shop/btn_close");
    // The close button is held by handle, because the help can stay open longer than the node
    // lives.
    const NodeHandle ch = close ? close->Handle() : NodeHandle{};
    PopupBase* help = nullptr;
    std::function<void()> on_closed;
    if (type == UpgradeManager::kQuality1) {
        isUpgradeQuality = true;
        HelpMark(kMarkHelpQuality, 3);
        help = OpenHelp(3);
        // Closing the help lifts the lock, makes the button usable and fully opaque again, and
        // points the player to it.
        on_closed = [h, ch] {
            auto* self = Resolve<PopupUpgrade>(h);
            if (!self) return;
            self->lock_close = false;
            if (auto* b = Resolve<Button>(ch)) b->interactable = true;
            if (auto* img = Resolve<Image>(ch)) img->color.a = 1;
            self->useBackButton = true;
            self->Tutorial("close", ch.Get());
        };
    } else if (type == UpgradeManager::kSec1) {
        HelpMark(kMarkHelpSec, 2);
        help = OpenHelp(2);
        on_closed = [h, ch] {
            auto* self = Resolve<PopupUpgrade>(h);
            if (!self) return;
            self->lock_close = false;
            self->useBackButton = true;
            if (self->slots.size() > 1) self->slots[1]->Init(UpgradeManager::kSec1);
            // If the first quality upgrade is still too dear, the way on is back to the game, so
            // the hint goes to the close button. Otherwise QualityTutorial points at the row,
            // after its own tests.
            if (GoldManager::GetInstance().Gold() < UpgradeManager::GetPay(UpgradeManager::kQuality1, 0))
                self->Tutorial("close", ch.Get());
            else
                self->QualityTutorial();
        };
    } else if (type == UpgradeManager::kBall1) {
        isUpgradeBall = true;
        HelpMark(kMarkHelpBall, 1);
        help = OpenHelp(1);
        on_closed = [h, ch] {
            auto* self = Resolve<PopupUpgrade>(h);
            if (!self) return;
            self->lock_close = false;
            // InitTutori hides the button while lock_close is set, so it has to be switched on
            // here by hand.
            if (Node* c = ch.Get()) c->SetActive(true);
            self->useBackButton = true;
            self->Tutorial("close", ch.Get());
        };
        // With no help there is no close event to lift the lock, so it is lifted at once and
        // InitTutori works out the button from progress.
        if (!help) {
            lock_close = false;
            InitTutori();
        }
    }
    if (help && on_closed) {
        // Assigning replaces the subscription of an earlier help; hiding the shop drops it, so a
        // help closed later no longer acts on the shop.
        help_connection_ = help->OnClose.Add([on_closed] { on_closed(); });
    }
}

}  // namespace wobble
