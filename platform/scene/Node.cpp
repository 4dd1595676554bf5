/*
 * Keeps the node tree consistent while nodes are added, moved, hidden and freed, and tells
 * components when they go live or stop being live. AddChild, Detach, SetActive and MakeRoot pass
 * activity changes to RefreshHierarchyActivity, which walks down the subtree and lets
 * UpdateLiveness fire the hooks. Parents own their children and components, while handles reach
 * nodes through a shared slot table. Destroy only marks and queues a node; its memory goes when
 * World later drops it.
 */
#include "platform/scene/Node.h"

#include <algorithm>

#include "platform/scene/World.h"

namespace wobble {

namespace {
// Slot table behind handles: a slot's generation moves on when its node dies.
struct SlotTable {
    struct Entry {
        Node* node = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Entry> entries{Entry{}};  // slot 0 is never used: a default handle resolves to nothing
    std::vector<std::uint32_t> free_slots;
};
// World's constructor builds nodes, so this table is complete before the World singleton is.
// Statics die in reverse order, so the table outlives it and ~Node can still hand back slots at
// exit.
SlotTable& Slots() {
    static SlotTable table;
    return table;
}
}  // namespace

Node* NodeHandle::Get() const {
    const auto& e = Slots().entries;
    if (slot_ == 0 || slot_ >= e.size()) return nullptr;
    const auto& entry = e[slot_];
    return entry.generation == generation_ && entry.node && !entry.node->IsDestroyed() ? entry.node : nullptr;
}

Node* NodeHandle::GetEvenIfDestroyed() const {
    const auto& e = Slots().entries;
    if (slot_ == 0 || slot_ >= e.size()) return nullptr;
    return e[slot_].generation == generation_ ? e[slot_].node : nullptr;
}

NodeHandle Component::handle() const {
    return node_ ? node_->Handle() : NodeHandle();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (node_) node_->UpdateLiveness(*this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && node_ && node_->ActiveInHierarchy();
}

Node::Node(std::string name) : name_(std::move(name)) {
    auto& t = Slots();
    if (!t.free_slots.empty()) {
        slot_ = t.free_slots.back();
        t.free_slots.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.entries.size());
        t.entries.push_back({});
    }
    t.entries[slot_].node = this;
    // A reused slot brings the generation that ~Node has already raised, so handles to the
    // previous node do not match.
    generation_ = t.entries[slot_].generation;
}

Node::~Node() {
    // A node being freed counts as destroyed from the start: its handles stop resolving, and disable
    // hooks that run now can tell a teardown from being hidden (and open nothing new).
    destroyed_ = true;
    // Children first, so a child's OnDestroy can still see its parent.
    children_.clear();
    for (auto& c : components_) {
        // Pairs each OnEnable with one OnDisable; a component that is not live gets just
        // OnDestroy.
        if (c->live_) {
            c->live_ = false;
            c->OnDisable();
        }
        c->OnDestroy();
    }
    // Freed after the whole loop, so a hook can still look up the node's other components.
    components_.clear();
    auto& t = Slots();
    t.entries[slot_].node = nullptr;
    // Makes old handles stale: one holding slot 3, generation 1 no longer matches once the entry
    // says 2, even after a new node takes slot 3.
    ++t.entries[slot_].generation;
    t.free_slots.push_back(slot_);
}

Node* Node::AddChild(std::unique_ptr<Node> child, int index) {
    if (!child) return nullptr;
    Node* raw = child.get();
    raw->parent_ = this;
    if (index < 0 || index > static_cast<int>(children_.size())) {
        children_.push_back(std::move(child));
    } else {
        children_.insert(children_.begin() + index, std::move(child));
    }
    raw->RefreshHierarchyActivity(active_in_hierarchy_);
    return raw;
}

Node* Node::CreateChild(std::string name) {
    return AddChild(std::make_unique<Node>(std::move(name)));
}

std::unique_ptr<Node> Node::Detach() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    // Runs after the unlink, so OnDisable hooks in the subtree already see no parent above this
    // node.
    RefreshHierarchyActivity(false);
    return self;
}

void Node::SetParent(Node* parent, int index) {
    if (parent == parent_ || parent == this) return;
    for (Node* p = parent; p; p = p->parent_)
        if (p == this) return;        // would make a cycle
    if (!parent_ || !parent) return;  // free-standing nodes are given away with AddChild
    // A move between two active parents fires OnDisable from Detach and then OnEnable from
    // AddChild.
    parent->AddChild(Detach(), index);
}

// Each step takes the first child in sibling order that has the name and is not destroyed;
// inactive children count too. An empty path returns this node, and "a/" ends at "a".
Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && cur) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Node* next = nullptr;
        for (const auto& c : cur->children_) {
            if (c->name_ == name && !c->destroyed_) {
                next = c.get();
                break;
            }
        }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Node*>(cur);
}

std::string Node::Path() const {
    return parent_ ? parent_->Path() + "/" + name_ : name_;
}

int Node::SiblingIndex() const {
    if (!parent_) return 0;
    const auto& s = parent_->children_;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    const int from = SiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(s.size()) - 1);
    if (from == index) return;
    // The index is the final position, because the insert follows the erase: moving A to 2 in A,
    // B, C, D gives B, C, A, D.
    auto self = std::move(s[from]);
    s.erase(s.begin() + from);
    s.insert(s.begin() + index, std::move(self));
}

void Node::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

void Node::SetActive(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    const bool parent_active = is_root_ || (parent_ && parent_->active_in_hierarchy_);
    RefreshHierarchyActivity(parent_active);
}

void Node::MakeRoot() {
    is_root_ = true;
    RefreshHierarchyActivity(true);
}

void Node::RefreshHierarchyActivity(bool parent_active) {
    const bool now = active_self_ && !destroyed_ && (parent_active || (is_root_ && !parent_));
    // Children depend on this node only through its activity, so an unchanged result means the
    // walk can stop here.
    if (now == active_in_hierarchy_) return;
    active_in_hierarchy_ = now;
    // Index loops: a notice may add components or children.
    for (std::size_t i = 0; i < components_.size(); ++i) UpdateLiveness(*components_[i]);
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshHierarchyActivity(now);
}

void Node::UpdateLiveness(Component& c) {
    const bool should = c.enabled_ && active_in_hierarchy_;
    if (should == c.live_) return;
    // Set before the hook runs, so a hook that changes activity again is compared with the new
    // state and the notice is not repeated.
    c.live_ = should;
    if (should) {
        c.OnEnable();
    } else {
        c.OnDisable();
    }
}

void Node::Attach(std::unique_ptr<Component> c) {
    c->node_ = this;
    Component& ref = *c;
    // Stored before Awake, so Awake can already find this component on its node. The reference
    // survives further additions because the vector holds pointers.
    components_.push_back(std::move(c));
    ref.Awake();
    UpdateLiveness(ref);
}

void Node::Destroy() {
    if (destroyed_) return;
    // Goes first so that handles to this node still resolve while OnDisable runs. Once destroyed_
    // is set, SetActive can no longer revive the node. Descendants are not marked: they turn
    // inactive, but their handles resolve until they are freed.
    SetActive(false);
    destroyed_ = true;
    World::Get().QueueDestroy(this);
}

Affine Node::LocalMatrix() const {
    return Affine::TRS(position, rotation, scale);
}

Affine Node::WorldMatrix() const {
    Affine m = LocalMatrix();
    // Ancestors multiply on the left, so a point passes through the node's own transform first and
    // the root's last.
    for (const Node* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
    return m;
}

bool Node::ContainsWorldPoint(Vec2 canvas_point) const {
    // Testing in local space takes care of rotation. Edges count as inside: size 100 x 40 with a
    // centred pivot accepts x from -50 to 50 and y from -20 to 20.
    const Vec2 local = WorldToLocal(canvas_point);
    const Vec2 min = RectMin();
    return local.x >= min.x && local.y >= min.y && local.x <= min.x + size.x && local.y <= min.y + size.y;
}

}  // namespace wobble
