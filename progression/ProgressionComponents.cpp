/*
 * Registers the four currency displays under the names templates use for them, and installs the
 * game screen's gold-reward hook, which answers each reward with a rising label and a burst of
 * cans.
 */
#include "progression/ProgressionComponents.h"

#include "platform/scene/Template.h"
#include "progression/RewardFx.h"
#include "progression/ViewCurrency.h"
#include "scene/SceneGame.h"

namespace wobble {

void RegisterProgressionComponents() {
    Templates::RegisterComponent("ViewGold", [](Node& n, TemplateFields&) { n.AddComponent<ViewGold>(); });
    Templates::RegisterComponent("ViewGem", [](Node& n, TemplateFields&) { n.AddComponent<ViewGem>(); });
    Templates::RegisterComponent("ViewKey", [](Node& n, TemplateFields&) { n.AddComponent<ViewKey>(); });
    Templates::RegisterComponent("ViewLevel", [](Node& n, TemplateFields&) { n.AddComponent<ViewLevel>(); });

    // Every gold reward on the game screen: the label rises where it was earned and cans fly to the gold.
    SceneGame::show_gold_effect = [](const SceneGame::GoldRewardFx& reward) {
        const Vec2 label_at = FXGold::WorldToParentLocal(reward.label);
        // Create only places the label and starts its rise, so the amount is filled in here. When
        // no label can be made, just the label is skipped and the cans still fly.
        if (FXGold* label = FXGold::Create(label_at.x, label_at.y)) {
            label->SetValue(reward.amount);
            label->node()->scale = {reward.label_scale, reward.label_scale};
        }
        FxFlyCan::Play(reward.amount, FxFly::WorldToParentLocal(reward.cans_from),
                       HapticManager::Level::Small, reward.cans);
    };
}

}  // namespace wobble
