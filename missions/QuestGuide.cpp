#include "missions/QuestGuide.h"

#include "platform/tween/NodeTimers.h"
#include "platform/ui/Image.h"
#include "progression/PointingHand.h"
#include "progression/RewardFx.h"

namespace wobble {

Node* QuestGuide::Show(Node* button) {
    if (!button || !button->ActiveInHierarchy()) return nullptr;
    Node& layer = FxLayer();
    if (Node* old = layer.Find(kName)) old->Destroy();
    Node* hand = layer.CreateChild(kName);
    // The fingertip rests on the button's centre, the hand below and to the right of it.
    hand->position = FXGold::WorldToParentLocal(button->LocalToWorld({0, 0})) + Vec2{34, -44};
    hand->size = {96, 96};
    auto* img = hand->AddComponent<Image>();
    img->sprite = "art/lv20/hand.svg";
    img->raycast_target = false;
    hand->AddComponent<PointingHand>();
    NodeTimers::After(hand->Handle(), kShow_sec, [h = hand->Handle()] {
        if (Node* n = h.Get()) n->Destroy();
    });
    return hand;
}

}  // namespace wobble
