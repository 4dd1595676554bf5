/*
 * Builds rows of toggles from JSON templates in the shared World, drives them with pointer taps or
 * direct SetIsOn calls, and compares which toggles end up on. Templates are turned into nodes by
 * Build, taps go through the global Input, and OnNames reads the result back while checking each
 * checkmark against its toggle. World and Input outlive a single test, so the fixture resets both
 * before and after. Where the order of changes matters, listeners are added once the tree exists,
 * so only later changes are recorded.
 */
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/scene/Input.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/EngineComponents.h"

namespace wobble {
namespace {

// Three tabs in a row under their group, the middle one on; each 120 wide, so tab i is at x = -130 + 130 i.
const char* kTabsJson = R"({
  "name": "tabs", "size": [400, 120], "components": [{"type": "ToggleGroup"}],
  "children": [
    {"name": "tab_a", "pos": [-130, 0], "size": [120, 120],
     "components": [{"type": "Image", "color": "#FFFFFF"}, {"type": "Toggle"}],
     "children": [{"name": "checkmark", "size": [60, 60], "components": [{"type": "Image", "color": "#7BD389"}]}]},
    {"name": "tab_b", "pos": [0, 0], "size": [120, 120],
     "components": [{"type": "Image", "color": "#FFFFFF"}, {"type": "Toggle", "is_on": true}],
     "children": [{"name": "checkmark", "size": [60, 60], "components": [{"type": "Image", "color": "#7BD389"}]}]},
    {"name": "tab_c", "pos": [130, 0], "size": [120, 120],
     "components": [{"type": "Image", "color": "#FFFFFF"}, {"type": "Toggle"}],
     "children": [{"name": "checkmark", "size": [60, 60], "components": [{"type": "Image", "color": "#7BD389"}]}]}]
})";

// The order follows the row from left to right: TapTab turns the index into a coordinate, so tab_c
// at index 2 is tapped at x = -130 + 260 = 130.
const char* kTabNames[] = {"tab_a", "tab_b", "tab_c"};

class ToggleTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Get().Reset();
        Input::Get().Reset();
        // The templates name their components by strings such as "Image" and "Toggle", so the
        // types are registered before a test calls Build.
        RegisterEngineComponents();
        RegisterToggleComponents();
    }
    void TearDown() override {
        // The group path test turns quiet on and leaves it on, so it is undone here even when an
        // assertion fails.
        Log::SetQuiet(false);
        Input::Get().Reset();
        World::Get().Reset();
    }
    Node* Build(const char* json) {
        std::vector<std::string> errors;
        Node* n = World::Get().SceneRoot().AddChild(
            Templates::Build(nlohmann::json::parse(json), "t.json", &errors));
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(errors.empty()) << errors.front();
        return n;
    }
    // Presses and releases at one point, with no movement between. The tests look at the toggles
    // straight afterwards, so a tap has to take effect without a frame being stepped.
    void Tap(Vec2 p) {
        Input::Get().PointerDown(0, p);
        Input::Get().PointerUp(0, p);
    }
    // A name that is not in kTabNames taps nothing and reports no failure, so a misspelt case
    // would look like a tap without effect.
    void TapTab(const std::string& name) {
        for (int i = 0; i < 3; ++i)
            if (name == kTabNames[i]) Tap({-130.0f + 130.0f * i, 0});
    }
    // The names of the toggles that are on, checking each checkmark agrees with its toggle.
    std::string OnNames(Node& root) {
        std::vector<Toggle*> toggles;
        root.GetComponentsInChildren(toggles);
        std::string on;
        for (Toggle* t : toggles) {
            // Only a child called "checkmark" is compared. Toggles with another graphic, or none,
            // are still listed, and a test has to check their graphic itself.
            Node* mark = t->node()->Find("checkmark");
            if (mark) {
                EXPECT_EQ(mark->ActiveSelf(), t->isOn()) << t->node()->Name();
            }
            // The right side is built before it is appended, so the first name gets no comma:
            // "high" first, then ",sound" gives "high,sound".
            if (t->isOn()) on += (on.empty() ? "" : ",") + t->node()->Name();
        }
        return on;
    }
};

TEST_F(ToggleTest, GroupKeepsOneOnOrAllowsNoneWhenSwitchOffIsAllowed) {
    struct Case {
        const char* name;
        bool allow_switch_off;
        std::vector<std::string> taps;
        std::string on_after;
    };
    // Tapping the toggle that is on asks for it to go off. The group refuses while
    // allow_switch_off is false, so tab_b stays on, and accepts when it is true, leaving an empty
    // list.
    const Case cases[] = {
        {"as built", false, {}, "tab_b"},
        {"tap another", false, {"tab_a"}, "tab_a"},
        {"tap the one on", false, {"tab_b"}, "tab_b"},
        {"tap around", false, {"tab_a", "tab_c", "tab_c"}, "tab_c"},
        {"switch off allowed: tap the one on", true, {"tab_b"}, ""},
        {"switch off allowed: off then another", true, {"tab_b", "tab_c"}, "tab_c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's tabs, which sit at the same coordinates and could otherwise
        // take the taps.
        World::Get().Reset();
        Node* tabs = Build(kTabsJson);
        tabs->GetComponent<ToggleGroup>()->allow_switch_off = c.allow_switch_off;
        for (const auto& t : c.taps) TapTab(t);
        EXPECT_EQ(OnNames(*tabs), c.on_after);
    }
}

TEST_F(ToggleTest, SwitchingTabsTurnsTheOldOneOffFirstAndTheLastCannotBeTurnedOffByCode) {
    Node* tabs = Build(kTabsJson);
    std::vector<std::string> events;
    // Added after Build, so turning tab_b on from the template is not among the recorded events.
    for (const char* name : kTabNames) {
        tabs->Find(name)->GetComponent<Toggle>()->onValueChanged.Add(
            [&events, name](bool on) { events.push_back(std::string(name) + (on ? " on" : " off")); });
    }
    TapTab("tab_a");
    EXPECT_EQ(events, (std::vector<std::string>{"tab_b off", "tab_a on"}));
    Toggle* a = tabs->Find("tab_a")->GetComponent<Toggle>();
    // tab_a is the only one on and the group does not allow none, so the request is refused and
    // the group still names it as active.
    a->SetIsOn(false);
    EXPECT_TRUE(a->isOn());
    EXPECT_EQ(tabs->GetComponent<ToggleGroup>()->ActiveToggle(), a);
    // A hidden group leaves its toggles free.
    tabs->GetComponent<ToggleGroup>()->SetEnabled(false);
    // The same call as before now succeeds, because the group is disabled.
    a->SetIsOn(false);
    EXPECT_EQ(OnNames(*tabs), "");
}

TEST_F(ToggleTest, WhileHiddenTheToggleSetOnLastWinsAndNoStandInIsAnnounced) {
    // A screen selects from code while its tabs are still hidden, as a panel does while it opens.
    struct Case {
        const char* name;
        const char* left_on;     // on from the last time the tabs were shown
        const char* set_hidden;  // turned on from code while hidden (nullptr: nothing)
        std::string on_after;
    };
    // The first two cases swap the roles of tab_a and tab_c, so a rule that simply kept the first
    // or the last toggle in the row would fail one of them.
    const Case cases[] = {
        {"a later tab chosen", "tab_c", "tab_a", "tab_a"},
        {"an earlier tab chosen", "tab_a", "tab_c", "tab_c"},
        {"nothing chosen", "tab_c", nullptr, "tab_c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World::Get().Reset();
        Node* tabs = Build(kTabsJson);
        TapTab(c.left_on);
        tabs->SetActive(false);
        // Recording starts after the tap and after hiding, so only the selection from code and the
        // showing of the tabs can add events.
        std::vector<std::string> events;
        for (const char* name : kTabNames)
            tabs->Find(name)->GetComponent<Toggle>()->onValueChanged.Add(
                [&events, name](bool on) { events.push_back(std::string(name) + (on ? " on" : " off")); });
        if (c.set_hidden) tabs->Find(c.set_hidden)->GetComponent<Toggle>()->SetIsOn(true, false);
        tabs->SetActive(true);
        EXPECT_EQ(OnNames(*tabs), c.on_after);
        // An "off" event is accepted. An "on" event is not, even for the chosen tab, which was set
        // with false as the second argument.
        for (const std::string& e : events) EXPECT_EQ(e.find(" on"), std::string::npos) << e;
    }
}

TEST_F(ToggleTest, GroupFoundByPathAndAToggleWithoutGroupFlips) {
    // The group sits on a sibling declared after its toggles, none of them on: the first is turned on.
    const char* json = R"({
      "name": "settings", "size": [640, 400],
      "children": [
        {"name": "low", "pos": [-130, 0], "size": [120, 120],
         "components": [{"type": "Image", "color": "#FFFFFF"}, {"type": "Toggle", "group": "quality"}]},
        {"name": "high", "pos": [0, 0], "size": [120, 120],
         "components": [{"type": "Image", "color": "#FFFFFF"}, {"type": "Toggle", "group": "quality"}]},
        {"name": "sound", "pos": [130, 0], "size": [120, 120],
         "components": [{"type": "Image", "color": "#FFFFFF"}, {"type": "Toggle", "graphic": "on_icon"}],
         "children": [{"name": "on_icon", "size": [60, 60], "components": [{"type": "Image"}]}]},
        {"name": "quality", "components": [{"type": "ToggleGroup"}]}]
    })";
    Node* settings = Build(json);
    EXPECT_EQ(OnNames(*settings), "low");
    Tap({0, 0});
    EXPECT_EQ(OnNames(*settings), "high");
    // "sound" names no group, so turning it on leaves "high" on, and a second tap turns it off
    // again.
    Tap({130, 0});
    EXPECT_EQ(OnNames(*settings), "high,sound");
    // OnNames looks only for "checkmark", so the graphic named by the template is checked
    // directly.
    EXPECT_TRUE(settings->Find("sound/on_icon")->ActiveSelf());
    Tap({130, 0});
    EXPECT_EQ(OnNames(*settings), "high");
    EXPECT_FALSE(settings->Find("sound/on_icon")->ActiveSelf());

    // A path that names no group is logged and the toggle works on its own.
    Log::SetQuiet(true);
    Toggle* stray = settings->Find("low")->GetComponent<Toggle>();
    // The path is changed while the node is hidden, so that showing it again makes the toggle look
    // up its group anew. Both "low" and "high" being on afterwards shows that "low" has left the
    // group.
    settings->Find("low")->SetActive(false);
    stray->group_path = "nowhere";
    settings->Find("low")->SetActive(true);
    Tap({-130, 0});
    EXPECT_EQ(OnNames(*settings), "low,high");
}

}  // namespace
}  // namespace wobble
