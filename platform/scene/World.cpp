/*
 * Owns two root layers, a replaceable scene and a persistent one, and drives them through each
 * frame. Update lays out stretched nodes and then calls the components that want updates.
 * EndFrame, meant to follow it, frees the nodes queued by Node::Destroy and carries out a scene
 * change requested through LoadScene. Deferring both lets component code ask for them while Update
 * is still walking.
 */
#include "platform/scene/World.h"

#include "platform/Log.h"

namespace wobble {

namespace {
std::unique_ptr<Node> MakeLayer(const char* name) {
    auto n = std::make_unique<Node>(name);
    n->size = {World::kCanvasWidth, World::kCanvasHeight};
    n->MakeRoot();
    return n;
}
}  // namespace

World& World::Get() {
    static World world;
    return world;
}

World::World() {
    Reset();
}

void World::Reset() {
    scene_root_.reset();
    persistent_root_.reset();
    // Cleared after the trees are gone, since teardown hooks may queue more nodes. factories_ is
    // not touched, so registered scenes survive a reset.
    destroy_queue_.clear();
    update_list_.clear();
    scene_root_ = MakeLayer("Scene");
    persistent_root_ = MakeLayer("Persistent");
    scene_name_.clear();
    pending_scene_.clear();
}

void World::RegisterScene(const std::string& name, SceneFactory factory) {
    factories_[name] = std::move(factory);
}

void World::LoadScene(const std::string& name) {
    if (!factories_.count(name)) {
        Log::Error("scene", "no scene named \"" + name + "\"");
        return;
    }
    // Only a request: a later call before EndFrame replaces it, while an unknown name leaves it
    // standing.
    pending_scene_ = name;
}

Node& World::Persistent(const std::string& name) {
    if (Node* n = persistent_root_->Find(name)) return *n;
    Node* n = persistent_root_->CreateChild(name);
    n->size = {kCanvasWidth, kCanvasHeight};
    return *n;
}

void World::Layout(Node& node) {
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        Node& c = *node.Child(i);
        if (c.stretch) {
            // Parents are sized before their children, so a chain of stretched nodes settles in
            // one pass.
            c.size = node.size;
            // Centred on the parent's rectangle, whatever the parent's pivot.
            c.position = {(0.5f - node.pivot.x) * node.size.x + (c.pivot.x - 0.5f) * node.size.x,
                          (0.5f - node.pivot.y) * node.size.y + (c.pivot.y - 0.5f) * node.size.y};
        }
        if (c.ActiveInHierarchy()) Layout(c);
    }
}

void World::CollectUpdates(Node& node) {
    if (!node.ActiveInHierarchy()) return;
    for (const auto& c : node.Components())
        if (c->Enabled() && c->WantsUpdate()) update_list_.emplace_back(node.Handle(), c.get());
    for (std::size_t i = 0; i < node.ChildCount(); ++i) CollectUpdates(*node.Child(i));
}

void World::Update(float dt_sec) {
    Layout(*scene_root_);
    Layout(*persistent_root_);
    // Walk a snapshot, so components may add, move or destroy nodes while it runs.
    update_list_.clear();
    CollectUpdates(*scene_root_);
    CollectUpdates(*persistent_root_);
    for (std::size_t i = 0; i < update_list_.size(); ++i) {
        auto [handle, component] = update_list_[i];
        Node* n = handle.Get();
        // Tested again because an earlier Update in this walk may have destroyed or hidden the
        // node.
        if (!n || !n->ActiveInHierarchy()) continue;
        // The component may have been removed with its node only; the node is alive, so it still owns it.
        if (component->Enabled()) component->Update(dt_sec);
    }
}

void World::QueueDestroy(Node* node) {
    destroy_queue_.push_back(node->Handle());
}

void World::EndFrame() {
    // By index, because hooks run by a deletion may queue more nodes, which this same loop then
    // handles. A node queued twice, or freed along with its parent, no longer resolves and is
    // skipped.
    for (std::size_t i = 0; i < destroy_queue_.size(); ++i) {
        Node* n = destroy_queue_[i].GetEvenIfDestroyed();
        if (!n) continue;
        if (n->Parent()) {
            n->Detach();  // the returned owner deletes it here
        }
    }
    destroy_queue_.clear();
    if (!pending_scene_.empty()) {
        const std::string name = std::move(pending_scene_);
        // Cleared before the factory runs, so a LoadScene call made inside it is kept for the next
        // EndFrame.
        pending_scene_.clear();
        // The old scene is freed before the new one is built, so its hooks do not see the new
        // nodes.
        scene_root_.reset();
        scene_root_ = MakeLayer("Scene");
        scene_name_ = name;
        std::unique_ptr<Node> content = factories_[name]();
        if (content) {
            content->stretch = true;
            scene_root_->AddChild(std::move(content));
        }
        Log::Info("scene", "loaded " + name);
    }
}

void World::ForEachRoot(const std::function<void(Node&)>& fn) {
    fn(*scene_root_);
    fn(*persistent_root_);
}

}  // namespace wobble
