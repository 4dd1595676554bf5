#pragma once
// Nodes built from one template, handed out and taken back, so effects that repeat many times a minute
// (confetti pieces, flying icons, rising labels) reuse their nodes instead of building them each time.
// A node given back is hidden and stays where it is in the tree until it is taken again; a node destroyed
// meanwhile (its parent went) simply drops out of the pool.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/scene/Node.h"

namespace wobble {

struct FxTemplate;

class FxPool {
public:
    // Builds from `tmpl`, loaded from resource_path on first use; tmpl must outlive the pool.
    FxPool(FxTemplate& tmpl, std::string resource_path);

    // A shown node under parent at index (the top when -1): a hidden one reused, else a fresh build.
    // nullptr when the template cannot be read.
    Node* Take(Node& parent, int index = -1);
    // Hides a node taken from any pool and keeps it for its pool's next Take (its tweens stop); a node
    // from no pool is destroyed.
    static void Return(Node* node);

    // Hidden nodes waiting to be taken (alive ones only).
    std::size_t FreeCount() const;
    // Nodes ever built by this pool.
    std::size_t Built() const { return built_; }

private:
    FxTemplate& tmpl_;
    std::string path_;
    std::vector<NodeHandle> free_;
    std::size_t built_ = 0;
};

}  // namespace wobble
