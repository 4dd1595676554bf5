/*
 * Taps a button built from a JSON template and checks that its click event follows the enabled
 * state, as do the "on" and "off" children. Input goes through the real pointer path, so the
 * Button and the BtnEnable beside it are tested together.
 */
#include "scene/BtnEnable.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/Input.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/EngineComponents.h"
#include "scene/SceneWidgets.h"

namespace wobble {
namespace {

TEST(BtnEnableTest, RaisesItsClickOnlyWhileEnabled) {
    World::Get().Reset();
    Input::Get().Reset();
    RegisterEngineComponents();
    RegisterSceneWidgets();
    std::vector<std::string> errors;
    Node* btn = World::Get().SceneRoot().AddChild(Templates::Build(nlohmann::json::parse(R"({
      "name": "btn", "size": [200, 80],
      "components": [{"type": "Image"}, {"type": "Button", "animate": false}, {"type": "BtnEnable", "enabled": false}],
      "children": [{"name": "on"}, {"name": "off"}]})"),
                                                                   "btn.json", &errors));
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto* b = btn->GetComponent<BtnEnable>();
    // The state read from the template shows before any change.
    EXPECT_FALSE(btn->Find("on")->ActiveSelf());
    EXPECT_TRUE(btn->Find("off")->ActiveSelf());
    std::vector<Node*> clicks;
    b->OnClick.Add([&](Node* n) { clicks.push_back(n); });
    // The point {0, 0} lies inside the 200 x 80 button, which stands at the origin. Press and
    // release at the same spot make a click, not a drag.
    auto tap = [] {
        Input::Get().PointerDown(0, {0, 0});
        Input::Get().PointerUp(0, {0, 0});
    };

    struct Step {
        bool enable;
        std::size_t clicks_after;
    };
    // The counts are running totals, so a tap while disabled must leave the number as it was. The
    // first step sets the state the template already gave.
    const Step steps[] = {{false, 0}, {true, 1}, {false, 1}, {true, 2}};
    for (const auto& s : steps) {
        b->SetEnable(s.enable);
        EXPECT_EQ(b->IsEnable(), s.enable);
        EXPECT_EQ(btn->Find("on")->ActiveSelf(), s.enable);
        EXPECT_EQ(btn->Find("off")->ActiveSelf(), !s.enable);
        tap();
        EXPECT_EQ(clicks.size(), s.clicks_after) << "enabled " << s.enable;
    }
    EXPECT_EQ(clicks.back(), btn);
    World::Get().Reset();
    Input::Get().Reset();
}

}  // namespace
}  // namespace wobble
