#pragma once
// The creation screen: the egg, a random name from 33, the name field and Next, which hatches the egg
// and goes on to the game.
#include <string>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class SceneCreate : public Component {
public:
    static constexpr int kNameCount = 33;
    static constexpr int kNameLimit = 15;  // 16-bit text units, like the rename field

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnClickNext();
    void OnClickRandom() { RandomName(); }
    void RandomName();
    // A name of only spaces is no name.
    static bool IsBlank(const std::string& name);

    bool isEnable = false;

private:
    void SetInteractable(bool on);
    NodeHandle btn_next_, btn_random_, input_, egg_;
    std::vector<ScopedConnection> connections_;
};

}  // namespace wobble
