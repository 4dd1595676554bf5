#pragma once
// The node tree: names and paths, activity with enable/disable notices, transforms on the canvas,
// components, deferred destruction and weak handles.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/Math2D.h"

namespace wobble {

class Node;
class Component;

// A weak reference to a node: resolves to nullptr once the node is destroyed, even if its memory is reused.
class NodeHandle {
public:
    NodeHandle() = default;
    Node* Get() const;
    bool Alive() const { return Get() != nullptr; }
    explicit operator bool() const { return Alive(); }
    bool operator==(const NodeHandle&) const = default;
    // Also resolves a node that is marked for destruction but not yet freed (the world's cleanup).
    Node* GetEvenIfDestroyed() const;

private:
    friend class Node;
    NodeHandle(std::uint32_t slot, std::uint32_t generation) : slot_(slot), generation_(generation) {}
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

class Component {
public:
    virtual ~Component() = default;
    Node* node() const { return node_; }
    NodeHandle handle() const;
    // A disabled component gets no updates and no enable notices; it still draws nothing when off.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Active in the hierarchy and enabled.
    bool IsActiveAndEnabled() const;

    // Hooks. Awake runs once when added; OnEnable/OnDisable whenever the component becomes live or not.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Update(float /*dt_sec*/) {}
    virtual void OnDestroy() {}
    // Whether Update should be called at all (keeps the per-frame walk short).
    virtual bool WantsUpdate() const { return false; }

private:
    friend class Node;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool live_ = false;  // OnEnable has run without a matching OnDisable
};

class Node {
public:
    explicit Node(std::string name = "Node");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- names and tree ----
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Node* Parent() const { return parent_; }
    std::size_t ChildCount() const { return children_.size(); }
    Node* Child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    // Takes ownership and appends (or inserts at index); activity notices follow the new parent.
    Node* AddChild(std::unique_ptr<Node> child, int index = -1);
    Node* CreateChild(std::string name);
    // Moves this node (which must have a parent) under another parent, keeping it alive.
    void SetParent(Node* parent, int index = -1);
    // Removes this node from its parent and hands it over.
    std::unique_ptr<Node> Detach();
    // Walks names separated by "/"; nullptr when any step is missing.
    Node* Find(std::string_view path) const;
    // "root/child/grandchild", for log messages.
    std::string Path() const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }

    // ---- activity ----
    bool ActiveSelf() const { return active_self_; }
    bool ActiveInHierarchy() const { return active_in_hierarchy_; }
    // Enable/disable notices run for every component whose liveness changes, parents first.
    void SetActive(bool active);

    // ---- transform: position relative to the parent's pivot, y up, in canvas units. World coordinates
    // have their origin at the canvas centre. ----
    Vec2 position;
    Vec2 scale{1, 1};
    float rotation = 0;  // degrees, counter-clockwise
    Vec2 size{0, 0};
    Vec2 pivot{0.5f, 0.5f};
    // Takes the parent's size and centres on it every frame (full-screen layers and dims).
    bool stretch = false;

    Affine LocalMatrix() const;
    Affine WorldMatrix() const;
    Vec2 WorldToLocal(Vec2 canvas_point) const { return WorldMatrix().Inverse().Apply(canvas_point); }
    Vec2 LocalToWorld(Vec2 local_point) const { return WorldMatrix().Apply(local_point); }
    // Whether a canvas point falls inside this node's own rectangle.
    bool ContainsWorldPoint(Vec2 canvas_point) const;
    // The node's rectangle in local coordinates: lower-left corner and size.
    Vec2 RectMin() const { return {-pivot.x * size.x, -pivot.y * size.y}; }

    // ---- components ----
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // The component of the node at path; nullptr when the node or the component is missing.
    template <typename T>
    T* FindComponent(std::string_view path) const {
        Node* n = Find(path);
        return n ? n->GetComponent<T>() : nullptr;
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& ch : children_) ch->GetComponentsInChildren(out, include_inactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // ---- lifetime ----
    // Marks the node for removal at the end of the frame; it goes inactive at once.
    void Destroy();
    bool IsDestroyed() const { return destroyed_; }
    NodeHandle Handle() const { return NodeHandle(slot_, generation_); }

    // Roots are active in the hierarchy when active themselves; World makes its layers roots.
    void MakeRoot();

private:
    friend class Component;
    friend class NodeHandle;
    void Attach(std::unique_ptr<Component> c);
    void RefreshHierarchyActivity(bool parent_active);
    void UpdateLiveness(Component& c);

    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool is_root_ = false;
    bool destroyed_ = false;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

// The component of type T on the node a handle points to, or nullptr when the node is gone or has none:
// how callbacks reach their owner safely.
template <typename T>
T* Resolve(const NodeHandle& handle) {
    Node* n = handle.Get();
    return n ? n->GetComponent<T>() : nullptr;
}

}  // namespace wobble
