/*
 * Builds a small row of nodes from JSON, flips its toggle and reads back which nodes are active,
 * to pin down how ToggledObjects mirrors a toggle. SetUp resets the World and fills the row and
 * toggle pointers that the tests work through. One test drives the toggle and reads the outcome
 * through Shown(); the other hands paths straight to Resolve.
 */
#include "scene/ToggledObjects.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/EngineComponents.h"
#include "platform/ui/Toggle.h"
#include "scene/SceneWidgets.h"

namespace wobble {
namespace {

// A sound switch row: the toggle shows "label_on" and its own "icon" while on, "label_off" while off.
const char* kRowJson = R"({
  "name": "row", "children": [
    {"name": "label_on"}, {"name": "label_off"},
    {"name": "toggle", "components": [
      {"type": "Toggle", "is_on": false},
      {"type": "ToggledObjects", "on": ["../label_on", "icon"], "off": ["../label_off", "../missing", "../../nowhere/x"]}],
     "children": [{"name": "icon"}, {"name": "checkmark"}]}]
})";

class ToggledObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Get().Reset();
        Log::SetQuiet(true);
        // The JSON names its components by type string, so both sets of types are registered
        // before the template is built.
        RegisterEngineComponents();
        RegisterSceneWidgets();
        std::vector<std::string> errors;
        row = World::Get().SceneRoot().AddChild(
            Templates::Build(nlohmann::json::parse(kRowJson), "row.json", &errors));
        // The off-list holds two paths that lead nowhere, so this also demands that unresolved
        // paths are not reported as build errors.
        ASSERT_TRUE(errors.empty()) << errors.front();
        toggle = row->Find("toggle")->GetComponent<Toggle>();
    }
    void TearDown() override {
        World::Get().Reset();
        Log::SetQuiet(false);
    }
    // "on" when the on-list shows and the off-list is hidden, "off" for the reverse, else "mixed".
    std::string Shown() const {
        // Both entries of the on-list must be active: a shown label with a hidden icon does not
        // count as on.
        const bool on = row->Find("label_on")->ActiveSelf() && row->Find("toggle/icon")->ActiveSelf();
        const bool off = row->Find("label_off")->ActiveSelf();
        if (on && !off) return "on";
        if (off && !on) return "off";
        return "mixed";
    }

    Node* row = nullptr;
    Toggle* toggle = nullptr;
};

TEST_F(ToggledObjectsTest, FollowsTheToggleAndEachShow) {
    EXPECT_EQ(Shown(), "off");
    toggle->SetIsOn(true);
    EXPECT_EQ(Shown(), "on");
    toggle->SetIsOn(false);
    EXPECT_EQ(Shown(), "off");

    // Hidden, it does not follow; shown again, it catches up with the toggle.
    Node* t = row->Find("toggle");
    t->SetActive(false);
    toggle->SetIsOn(true, false);
    // The labels are put in the off look by hand, so the final "on" can only come from showing the
    // toggle's node again.
    row->Find("label_off")->SetActive(true);
    row->Find("label_on")->SetActive(false);
    t->SetActive(true);
    EXPECT_EQ(Shown(), "on");
}

TEST_F(ToggledObjectsTest, PathsWalkUpAndDown) {
    Node* t = row->Find("toggle");
    struct Case {
        const char* path;
        Node* expected;
    };
    // An empty path is the start node itself. "../../row" climbs to the scene root and comes back
    // down by name, while the last path climbs two steps past that root and must end in null.
    const Case cases[] = {
        {"", t},
        {"icon", row->Find("toggle/icon")},
        {"..", row},
        {"../label_on", row->Find("label_on")},
        {"../toggle/icon", row->Find("toggle/icon")},
        {"../../row", row},
        {"../missing", nullptr},
        {"../../../../x", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(ToggledObjects::Resolve(*t, c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace wobble
