#include "progression/ProgressionComponents.h"

#include "platform/scene/Template.h"
#include "progression/PointingHand.h"
#include "progression/RewardFx.h"
#include "progression/ViewCurrency.h"
#include "scene/SceneGame.h"

namespace wobble {

void RegisterProgressionComponents() {
    Templates::RegisterComponent("ViewGold", [](Node& n, TemplateFields&) { n.AddComponent<ViewGold>(); });
    Templates::RegisterComponent("ViewGem", [](Node& n, TemplateFields&) { n.AddComponent<ViewGem>(); });
    Templates::RegisterComponent("ViewKey", [](Node& n, TemplateFields&) { n.AddComponent<ViewKey>(); });
    Templates::RegisterComponent("ViewLevel", [](Node& n, TemplateFields&) { n.AddComponent<ViewLevel>(); });
    Templates::RegisterComponent("PointingHand",
                                 [](Node& n, TemplateFields&) { n.AddComponent<PointingHand>(); });

    // Every gold reward on the game screen: the label rises where it was earned and cans fly to the gold.
    SceneGame::show_gold_effect = [](Vec2 world, double amount) {
        const Vec2 local = FXGold::WorldToParentLocal(world);
        if (FXGold* label = FXGold::Create(local.x, local.y)) label->SetValue(amount);
        FxFlyCan::Play(amount, local, HapticManager::Level::Small);
    };
}

}  // namespace wobble
