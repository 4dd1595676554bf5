#pragma once
// The back-key stack: visible popups register their back action in the order they appear; one press
// of the back key runs the action of the one on top, or tells the screen that nothing is open.
#include <functional>
#include <utility>
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class BackManager : public Component {
public:
    static constexpr const char* kObjectName = "[BackManager]";

    // The one manager, created on first use as a persistent object that survives scene changes.
    static BackManager& GetInstance();
    // The manager when it exists and is not being destroyed, else nullptr; never creates it, so it is
    // safe from disable notices that run while the world is torn down.
    static BackManager* Existing();
    // Frees the manager at once with its registrations and subscribers (tests; not during a frame).
    static void Reset();

    // Puts go on top of the stack with this back action; a node already on it moves to the top and takes
    // the new action, so it never needs two presses.
    void AddEvent(NodeHandle go, std::function<void()> action);
    // Takes go off the stack; a node that is not on it is ignored.
    void RemoveEvent(NodeHandle go);
    // One press of the back key: drops entries whose node is gone, then runs the action of the topmost
    // entry (an entry without one swallows the key), or raises OnBackListEmpty when none is left.
    void HandleBackKey();
    // The registered nodes, oldest first; the last one reacts to the back key.
    const std::vector<NodeHandle>& List() const { return list; }

    // Raised when the back key is pressed with nothing registered (the main screen offers to quit).
    Event<> OnBackListEmpty;

    ~BackManager() override;
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return true; }

private:
    void Drop(NodeHandle go);

    std::vector<NodeHandle> list;
    // Few entries at a time (one per visible popup), so a plain list is the map.
    std::vector<std::pair<NodeHandle, std::function<void()>>> dic_event;
};

}  // namespace wobble
