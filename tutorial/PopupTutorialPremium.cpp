/*
 * Shows the two-page premium lesson and then starts the ride on its own. Create opens page one,
 * OnDone turns to page two, and StartFill runs two chained timers that fill the care bars, close
 * the popup and press cycling through TutoriHand. The timers hang on the game screen and check
 * playGen, so the sequence outlives the popup but stops when a newer one starts or the screen is
 * hidden.
 */
#include "tutorial/PopupTutorialPremium.h"

#include "platform/Log.h"
#include "platform/tween/NodeTimers.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "scene/SceneGame.h"
#include "scene/UIBar.h"
#include "shell/PopupManager.h"
#include "tutorial/TutoriHand.h"

namespace wobble {

PopupTutorialPremium* PopupTutorialPremium::pop = nullptr;
int PopupTutorialPremium::playGen = 0;

namespace {
constexpr const char* kPageOne = "pop_premium/mc_tutori_premium_1";
constexpr const char* kPageTwo = "pop_premium/mc_tutori_premium_2";
constexpr const char* kDone = "pop_premium/mc_tutori_premium_1/btn_ask_done";

void ShowAt(Node& root, const char* path, bool on) {
    if (Node* n = root.Find(path)) n->SetActive(on);
}

// The game screen is there and on show: the sequence may go on.
SceneGame* LiveGame() {
    SceneGame* game = SceneGame::GetInstance();
    return game && game->node()->ActiveInHierarchy() ? game : nullptr;
}
}  // namespace

void PopupTutorialPremium::Register() {
    PopupManager::RegisterPopup<PopupTutorialPremium>(kName);
}

PopupTutorialPremium* PopupTutorialPremium::Create() {
    auto* p = PopupManager::GetInstance().Open<PopupTutorialPremium>(kName);
    if (!p) {
        Log::Warn("tutorial", "no premium lesson to show");
        return nullptr;
    }
    pop = p;
    p->useBackButton = false;
    p->page_two_ = false;
    ShowAt(*p->node(), "dimmed", true);
    ShowAt(*p->node(), kPageOne, true);
    ShowAt(*p->node(), kPageTwo, false);
    return p;
}

// Does nothing when no lesson is open, so both the fill sequence and TutoriHand::Remove can call
// it.
void PopupTutorialPremium::CloseIfOpen() {
    if (pop && pop->node()->ActiveInHierarchy()) pop->Close();
}

void PopupTutorialPremium::OnEnableChild() {
    pop = this;
    connections_.clear();
    const NodeHandle h = handle();
    // The backdrop button and the done button both turn the page.
    for (const char* path : {"btn_dimmed", kDone})
        if (Node* n = node()->Find(path))
            if (auto* b = n->GetComponent<Button>())
                connections_.emplace_back(b->onClick.Add([h] {
                    if (auto* self = Resolve<PopupTutorialPremium>(h)) self->OnDone();
                }));
}

void PopupTutorialPremium::OnDisableChild() {
    connections_.clear();
    // Cleared only if it still points here, so a newer popup keeps its place.
    if (pop == this) pop = nullptr;
}

void PopupTutorialPremium::OnDestroy() {
    if (pop == this) pop = nullptr;
}

void PopupTutorialPremium::OnDone() {
    SceneGame* game = SceneGame::GetInstance();
    if (page_two_ || !game || game->State() != GameState::NONE) return;
    // Set along with dropping the connections, so a second tap cannot start another fill.
    page_two_ = true;
    connections_.clear();
    TutoriHand::GetInstance().RemoveTutori();
    ShowAt(*node(), "dimmed", false);
    ShowAt(*node(), kPageOne, false);
    ShowAt(*node(), kPageTwo, true);
    // The page's own two bars fill while the screen's do.
    for (const char* path : {"pop_premium/mc_tutori_premium_2/bar_hunger", "pop_premium/mc_tutori_premium_2/bar_clean"})
        if (auto* bar = node()->FindComponent<UIBar>(path)) {
            bar->Init(SceneGame::kCareMax);
            bar->SetValue(SceneGame::kCareStart);
            bar->SetValueAnimated(SceneGame::kCareMax);
        }
    StartFill();
}

// Takes two seconds in all: the bars are full after kFill_sec, and the ride starts kRide_sec
// later. The bar buttons stay off meanwhile, so the player cannot start something else in between.
void PopupTutorialPremium::StartFill() {
    const int token = ++playGen;
    TutoriHand::GetInstance().SetBtnsMouseEnabled(false);
    SceneGame* game = LiveGame();
    if (!game) return;
    // Owned by the game screen, because the popup closes between the two steps.
    const NodeHandle owner = game->handle();
    NodeTimers::After(owner, kFill_sec, [token, owner] {
        SceneGame* g = LiveGame();
        if (token != playGen || !g) return;
        g->UpdateHungerClean(SceneGame::kCareMax, SceneGame::kCareMax);
        CloseIfOpen();
        NodeTimers::After(owner, kRide_sec, [token] {
            if (token != playGen || !LiveGame()) return;
            TutoriHand& tutorial = TutoriHand::GetInstance();
            // The buttons come back on before the ride is started, since nothing after this step
            // would do it.
            tutorial.SetBtnsMouseEnabled(true);
            tutorial.ClickCycling();
        });
    });
}

}  // namespace wobble
