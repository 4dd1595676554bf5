#pragma once
// A plain list of the six products with their store prices and the gem count: the developer's way
// into the store (--scene storefront) until the shop screen sells them. Rows show only what the store
// offers, and a row's button starts that purchase.
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class StoreFront : public Component {
public:
    static constexpr const char* kSceneName = "storefront";
    // The scene and its component.
    static void Register();

    void OnEnable() override;
    void OnDisable() override;
    void Refresh();

private:
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
