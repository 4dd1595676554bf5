#pragma once
// Shows one list of objects while the Toggle on the same node is on and another while it is off,
// whenever the toggle is shown and whenever its value changes.
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class ToggledObjects : public Component {
public:
    // Paths from this node: "a/b" below it, "../x" a sibling, "../../y" higher up. Missing ones are skipped.
    std::vector<std::string> on_paths;
    std::vector<std::string> off_paths;
    // Objects given from code, used besides the paths.
    std::vector<NodeHandle> on_objects;
    std::vector<NodeHandle> off_objects;

    // Walks a path as above; nullptr when a step is missing.
    static Node* Resolve(Node& from, const std::string& path);
    // Shows the first lists exactly when on, the second exactly when off.
    void Apply(bool on);

    // Applies the toggle's state and follows its changes while live.
    void OnEnable() override;
    void OnDisable() override;

private:
    ScopedConnection changed_;
};

}  // namespace wobble
