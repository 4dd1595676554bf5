/*
 * Builds a message effect from a template, fills in its text and puts it on top of a popup.
 * ShowRisingFx adds the move and the removal, and ShowNotEnoughFx is that with fixed values.
 */
#include "progression/NotEnoughFx.h"

#include "platform/Log.h"
#include "platform/scene/Template.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/LocalizingManager.h"

namespace wobble {

namespace {
// Covers the whole subtree, so the message never takes a touch meant for the popup beneath it.
void NoTouch(Node* n) {
    if (auto* img = n->GetComponent<Image>()) img->raycast_target = false;
    for (std::size_t i = 0; i < n->ChildCount(); ++i) NoTouch(n->Child(i));
}
}  // namespace

Node* AddPopupMessage(Node* popup, const std::string& resource) {
    if (!popup) return nullptr;
    std::unique_ptr<Node> fx = Templates::Exists(resource) ? Templates::Instantiate(resource) : nullptr;
    if (!fx) {
        Log::Warn("popup", "no message effect \"" + resource + "\"");
        return nullptr;
    }
    fx->pivot = {0.5f, 0.5f};
    fx->position = {0, 0};
    fx->scale = {1, 1};
    NoTouch(fx.get());
    // The text key is the last part of the path: "Prefabs/UI/fx_not_enough_gem" reads
    // "fx_not_enough_gem". A name without a slash is used whole.
    if (Node* msg = fx->Find("tf_msg"))
        if (auto* t = msg->GetComponent<Text>())
            t->text = LocalizingManager::GetStr(resource.substr(resource.find_last_of('/') + 1));
    return popup->AddChild(std::move(fx));
}

void ShowNotEnoughFx(Node* popup, const std::string& resource) {
    ShowRisingFx(popup, resource, 100, 0.5f, Ease::InQuad);
}

void ShowRisingFx(Node* popup, const std::string& resource, float rise, float dur_sec, Ease ease) {
    Node* n = AddPopupMessage(popup, resource);
    if (!n) return;
    Tweens::MoveTo(n, {0, rise}, dur_sec, ease).OnComplete([h = n->Handle()] {
        if (Node* f = h.Get()) f->Destroy();
    });
}

}  // namespace wobble
