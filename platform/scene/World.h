#pragma once
// The live node tree: the current scene, the layer of objects that survive scene changes, scene
// loading between frames, the per-frame update walk and deferred destruction.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Node.h"

namespace wobble {

class World {
public:
    static World& Get();
    static constexpr float kCanvasWidth = 640, kCanvasHeight = 1136;

    using SceneFactory = std::function<std::unique_ptr<Node>()>;
    // Scenes are built by code (usually from a template); the name is what LoadScene takes.
    void RegisterScene(const std::string& name, SceneFactory factory);
    bool HasScene(const std::string& name) const { return factories_.count(name) > 0; }
    // Replaces the current scene after this frame. Unknown names are logged and ignored.
    void LoadScene(const std::string& name);
    const std::string& SceneName() const { return scene_name_; }

    // The current scene's root (canvas-sized, centred); never null.
    Node& SceneRoot() { return *scene_root_; }
    // Objects kept across scene changes ("[PopupManager]", "[SoundManager]" ...); drawn above the scene.
    Node& PersistentRoot() { return *persistent_root_; }
    // Finds or creates a persistent object by name.
    Node& Persistent(const std::string& name);

    // One frame: stretch layout, component updates, then pending destruction and scene changes.
    void Update(float dt_sec);
    // Removes nodes marked with Destroy() and applies a queued scene change.
    void EndFrame();
    void QueueDestroy(Node* node);

    // Calls fn for each root in draw order (scene, then persistent layer).
    void ForEachRoot(const std::function<void(Node&)>& fn);
    // Drops everything and starts with empty roots (tests, restarts).
    void Reset();

private:
    World();
    void Layout(Node& node);
    void CollectUpdates(Node& node);

    std::unique_ptr<Node> scene_root_;
    std::unique_ptr<Node> persistent_root_;
    std::map<std::string, SceneFactory> factories_;
    std::string scene_name_;
    std::string pending_scene_;
    std::vector<NodeHandle> destroy_queue_;
    std::vector<std::pair<NodeHandle, Component*>> update_list_;  // reused every frame
};

}  // namespace wobble
