/*
 * Take hands out hidden nodes from free_ before it builds new ones, and Return hides a node and
 * puts its handle back. The PooledFx mark on each built node tells the static Return which pool it
 * belongs to and Take which transform to restore.
 */
#include "progression/FxPool.h"

#include "platform/tween/Tween.h"
#include "progression/RewardFx.h"

namespace wobble {

namespace {

// Marks a node as belonging to a pool, so Return finds where it goes back to.
class PooledFx : public Component {
public:
    PooledFx(FxPool* owner, const Node& built) : pool(owner), scale(built.scale), rotation(built.rotation) {}
    FxPool* pool;
    // The template's own transform, put back before a reuse.
    Vec2 scale;
    float rotation;
};

}  // namespace

FxPool::FxPool(FxTemplate& tmpl, std::string resource_path) : tmpl_(tmpl), path_(std::move(resource_path)) {}

Node* FxPool::Take(Node& parent, int index) {
    while (!free_.empty()) {
        Node* n = free_.back().Get();
        free_.pop_back();
        // Handles of destroyed nodes are dropped here, when they come up, and the search goes on.
        if (!n || n->IsDestroyed()) continue;
        if (n->Parent() != &parent) {
            n->SetParent(&parent, index);
        } else {
            // The node is already among the children, so the top is ChildCount - 1: index 4 of 5.
            n->SetSiblingIndex(index < 0 ? static_cast<int>(parent.ChildCount()) - 1 : index);
        }
        if (const PooledFx* mark = n->GetComponent<PooledFx>()) {
            n->scale = mark->scale;
            n->rotation = mark->rotation;
        }
        n->SetActive(true);
        return n;
    }
    if (!tmpl_.Load(path_)) return nullptr;
    auto built = tmpl_.Build();
    if (!built) return nullptr;
    ++built_;
    built->AddComponent<PooledFx>(this, *built);
    // Makes room for every node built so far, so Return need not grow the list.
    free_.reserve(built_);
    return parent.AddChild(std::move(built), index);
}

void FxPool::Return(Node* node) {
    if (!node || node->IsDestroyed() || !node->ActiveSelf()) return;  // gone, or given back already
    PooledFx* mark = node->GetComponent<PooledFx>();
    if (!mark) {
        node->Destroy();
        return;
    }
    // A tween left running would go on changing the node after its next Take.
    Tweens::KillAll(node->Handle());
    node->SetActive(false);
    mark->pool->free_.push_back(node->Handle());
}

std::size_t FxPool::FreeCount() const {
    std::size_t n = 0;
    for (const NodeHandle& h : free_) n += h.Alive() ? 1 : 0;
    return n;
}

}  // namespace wobble
