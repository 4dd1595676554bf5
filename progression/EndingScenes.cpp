/*
 * Registers the ending components for templates and two scenes that play the escape's
 * presentations on the game screen. Each scene is the normal game template with an EndingPreview
 * added, which on its first update sets the state the escape would leave and starts either the
 * darkening or the video ending. Both routes lead through RunEnding2 to CloseEscape, which gives
 * the HUD and the room back.
 */
#include "progression/EndingScenes.h"

#include <algorithm>

#include "economy/GameData.h"
#include "economy/GoldManager.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "progression/CyclingRide.h"
#include "progression/Ending2Dark.h"
#include "progression/EndingChickVideos.h"
#include "progression/EscapeSequence.h"
#include "progression/ViewEnding.h"
#include "progression/ViewEnding2.h"
#include "scene/GameHud.h"
#include "scene/SceneGame.h"

namespace wobble {

namespace {

// What the story escape's reward does once the screen is dark.
void StoryEscapeReward() {
    GameData::IsUserEscape = false;
    EscapeSequence::OnEnding2DarkComplete();
}

void CloseEscape(SceneGame& scene) {
    // Undoes the HUD hiding made at the start of the preview. The rest is the same cleanup as
    // after the cycling ride.
    if (GameHud* hud = GameHud::Instance()) hud->SetEnding2Hidden(false);
    CyclingRide::CloseEnding(scene);
}

void RunEnding2(SceneGame& scene) {
    ViewEnding2* view = ViewEnding2::Create(scene.node()->Find("scrollview/area/area_ending"));
    // With no view there is nothing to wait for, so the game screen is restored at once and not
    // left hidden.
    if (!view) return CloseEscape(scene);
    view->Play([h = scene.handle()] {
        if (auto* s = Resolve<SceneGame>(h)) CloseEscape(*s);
    });
}

// Starts the escape's presentations on the first frame of the game screen.
class EndingPreview : public Component {
public:
    explicit EndingPreview(bool with_dark) : with_dark_(with_dark) {}
    bool WantsUpdate() const override { return !started_; }
    void Update(float) override {
        // Set before anything can return early, so the preview is tried once and not repeated on
        // each frame when something is missing.
        started_ = true;
        auto* scene = node()->GetComponent<SceneGame>();
        if (!scene) return;
        // As the escape leaves things: the story escape bought (stage 4) and the HUD locked away.
        scene->state_game = GameState::CYCLE;
        scene->isEnableBack = false;
        // Raises the stage to at least 4 without lowering it: 0 becomes 4, while 6 stays 6.
        GameData::SetIsClear(std::max(4, GameData::IsClear()));
        if (GameHud* hud = GameHud::Instance()) hud->SetEnding2Hidden(true);
        // Kept as a function because the two routes need it at different times: at once without
        // the darkening, or only when the screen is black. It holds a handle and looks the scene
        // up again, as the scene may be gone by then.
        auto hide = [h = scene->handle()] {
            auto* s = Resolve<SceneGame>(h);
            if (!s) return;
            CyclingRide::SetEndingPresentationHidden(*s, true);
            if (Node* pet = s->node()->Find("scrollview/area/pet")) pet->SetActive(false);
        };
        if (!with_dark_) {
            // No darkening will grant the reward on this route, so it is granted here, before the
            // ending starts.
            StoryEscapeReward();
            hide();
            return RunEnding2(*scene);
        }
        Ending2Dark* dark = Ending2Dark::Create(node());
        if (!dark) return;
        // The order is hide at full black, reward after the animation, then the video ending after
        // the tap.
        dark->Play(StoryEscapeReward, hide, [h = scene->handle()] {
            if (auto* s = Resolve<SceneGame>(h)) RunEnding2(*s);
        });
    }

private:
    bool with_dark_;
    bool started_ = false;
};

void RegisterPreview(const char* name, bool with_dark) {
    // The function builds the scene's root when it is called, not at registration. It returns an
    // empty result when the game template cannot be instantiated.
    World::Get().RegisterScene(name, [with_dark] {
        auto root = Templates::Instantiate("Prefabs/Scenes/Game");
        if (root) root->AddComponent<EndingPreview>(with_dark);
        return root;
    });
}

}  // namespace

void RegisterEndings() {
    // The names given here are what templates use to ask for these components. The Create helpers
    // look for an existing component first, so one added this way is reused.
    Templates::RegisterComponent("ViewEnding",
                                 [](Node& n, TemplateFields&) { n.AddComponent<ViewEnding>(); });
    Templates::RegisterComponent("Ending2Dark",
                                 [](Node& n, TemplateFields&) { n.AddComponent<Ending2Dark>(); });
    Templates::RegisterComponent("ViewEnding2",
                                 [](Node& n, TemplateFields&) { n.AddComponent<ViewEnding2>(); });
    Templates::RegisterComponent("EndingChickVideos",
                                 [](Node& n, TemplateFields&) { n.AddComponent<EndingChickVideos>(); });
    RegisterPreview("SceneEnding2", false);
    RegisterPreview("SceneEscapeEnding", true);
}

}  // namespace wobble
