/*
 * Subscribes to the Toggle on its node while enabled and turns each change into a visibility
 * switch of the listed nodes.
 */
#include "scene/ToggledObjects.h"

#include <string_view>

#include "platform/Log.h"
#include "platform/ui/Toggle.h"

namespace wobble {

Node* ToggledObjects::Resolve(Node& from, const std::string& path) {
    Node* n = &from;
    std::string_view rest = path;
    // Each "../" climbs one parent, so "../../y" climbs twice and then looks for "y" there;
    // climbing above the root ends in nullptr.
    while (n && rest.substr(0, 3) == "../") {
        n = n->Parent();
        rest.remove_prefix(3);
    }
    if (n && rest == "..") return n->Parent();
    if (!n || rest.empty()) return n;
    return n->Find(rest);
}

void ToggledObjects::Apply(bool on) {
    auto show = [&](const std::vector<std::string>& paths, const std::vector<NodeHandle>& objects,
                    bool visible) {
        for (const auto& p : paths)
            if (Node* n = Resolve(*node(), p)) n->SetActive(visible);
        for (const auto& h : objects)
            if (Node* n = h.Get()) n->SetActive(visible);
    };
    // The off lists are applied second, so a node named in both ends up following them.
    show(on_paths, on_objects, on);
    show(off_paths, off_objects, !on);
}

void ToggledObjects::OnEnable() {
    auto* toggle = node()->GetComponent<Toggle>();
    if (!toggle) {
        Log::Warn("ui", node()->Path() + ": ToggledObjects without a Toggle");
        return;
    }
    changed_ = toggle->onValueChanged.Add([this](bool on) { Apply(on); });
    // Adding the listener does not cover the state the toggle already has, so that is applied
    // here.
    Apply(toggle->isOn());
}

void ToggledObjects::OnDisable() {
    changed_.Disconnect();
}

}  // namespace wobble
