/*
 * Keeps two parallel lists: nodes in stacking order, and node-action pairs searched by node.
 * Registration and removal both go through Drop, which clears a node from the two lists, so it has
 * at most one entry in each. The frame update polls the back key and passes a press to
 * HandleBackKey. The file-level pointer is a shortcut to the component, whose node lives among the
 * world's persistent objects.
 */
#include "shell/BackManager.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"

namespace wobble {

namespace {
BackManager* instance = nullptr;
}  // namespace

BackManager& BackManager::GetInstance() {
    if (BackManager* existing = Existing()) return *existing;
    Node& n = World::Get().Persistent(kObjectName);
    BackManager* manager = n.GetComponent<BackManager>();
    if (!manager) manager = n.AddComponent<BackManager>();
    instance = manager;
    return *manager;
}

BackManager* BackManager::Existing() {
    return instance && instance->node() && !instance->node()->IsDestroyed() ? instance : nullptr;
}

void BackManager::Reset() {
    if (!instance) return;
    Node* n = instance->node();
    // Cleared before the node is freed, so code running during its destruction gets nullptr from
    // Existing.
    instance = nullptr;
    if (n && n->Parent()) {
        std::unique_ptr<Node> freed = n->Detach();
    }
}

BackManager::~BackManager() {
    if (instance == this) instance = nullptr;
}

void BackManager::Drop(NodeHandle go) {
    std::erase(list, go);
    std::erase_if(dic_event, [&](const auto& entry) { return entry.first == go; });
}

void BackManager::AddEvent(NodeHandle go, std::function<void()> action) {
    if (!go.Alive()) {
        Log::Warn("back", "ignored a back action for a node that is gone");
        return;
    }
    // Dropping first is what moves a repeat to the top: with A and B listed, adding A again gives
    // B, A.
    Drop(go);
    list.push_back(go);
    dic_event.emplace_back(go, std::move(action));
}

void BackManager::RemoveEvent(NodeHandle go) {
    Drop(go);
}

void BackManager::HandleBackKey() {
    // A node destroyed without unregistering (a parent went with it) must not eat the key.
    std::erase_if(list, [](const NodeHandle& h) { return !h.Alive(); });
    // Pruned by the same test as the list, so the two stay in step.
    std::erase_if(dic_event, [](const auto& entry) { return !entry.first.Alive(); });

    if (list.empty()) {
        OnBackListEmpty.Invoke();
        return;
    }
    const NodeHandle top = list.back();
    auto it = std::find_if(dic_event.begin(), dic_event.end(),
                           [&](const auto& entry) { return entry.first == top; });
    if (it == dic_event.end() || !it->second) return;
    // A copy: the action usually closes its popup, which removes this very entry.
    const std::function<void()> action = it->second;
    action();
}

void BackManager::Update(float) {
    if (Input::Get().BackPressedThisFrame()) HandleBackKey();
}

}  // namespace wobble
