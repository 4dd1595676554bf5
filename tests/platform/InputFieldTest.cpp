/*
 * Drives text fields through the global Input: a tap gives a field the focus, Text and Backspace
 * then edit it, and losing the focus ends the edit. Results are read from the field, its label,
 * its caret node and the lists that the fixture's callbacks fill. The form is built anew from JSON
 * for each test, after World and Input are reset, because both are shared by all tests in the
 * process.
 */
#include "platform/ui/InputField.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/Log.h"
#include "platform/scene/Input.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/EngineComponents.h"
#include "platform/ui/Text.h"

namespace wobble {
namespace {

// Two name fields side by side above an empty panel that takes taps.
const char* kFormJson = R"({
  "name": "form", "size": [640, 1136],
  "children": [
    {"name": "panel", "pos": [0, -300], "size": [600, 300], "components": [{"type": "Image", "color": "#FFFFFF"}]},
    {"name": "name_field", "pos": [-160, 200], "size": [300, 88],
     "components": [{"type": "Image", "color": "#FFFFFF"}, {"type": "InputField", "character_limit": 12}],
     "children": [
       {"name": "text", "size": [280, 88], "components": [{"type": "Text", "color": "#5A3E2B", "align": "left"}]},
       {"name": "placeholder", "size": [280, 88], "components": [{"type": "Text", "text": "Your name"}]}]},
    {"name": "code_field", "pos": [160, 200], "size": [300, 88],
     "components": [{"type": "Image", "color": "#FFFFFF"}, {"type": "InputField"}],
     "children": [{"name": "text", "size": [280, 88], "components": [{"type": "Text"}]}]}]
})";

// These repeat the pos values in kFormJson and must change together with them, since taps go by
// position and not by node.
constexpr Vec2 kNameField{-160, 200}, kCodeField{160, 200}, kPanel{0, -300};

class InputFieldTest : public ::testing::Test {
protected:
    // The components are registered before Templates::Build, because the JSON refers to them by
    // type name. One test also calls this by hand in a loop, so it has to work again on top of an
    // earlier form.
    void SetUp() override {
        World::Get().Reset();
        Input::Get().Reset();
        RegisterEngineComponents();
        RegisterInputFieldComponents();
        std::vector<std::string> errors;
        form = World::Get().SceneRoot().AddChild(
            Templates::Build(nlohmann::json::parse(kFormJson), "form.json", &errors));
        // The message is evaluated only on failure, when the list has an entry, so front() is not
        // reached on an empty vector.
        EXPECT_TRUE(errors.empty()) << errors.front();
        field = form->Find("name_field")->GetComponent<InputField>();
        label = form->Find("name_field/text")->GetComponent<Text>();
        field->onValueChanged.Add([this](const std::string& v) { values.push_back(v); });
        field->onEndEdit.Add([this](const std::string& v) { end_edits.push_back(v); });
        InputField::on_text_input_active = [this](bool on) { text_input.push_back(on); };
    }
    void TearDown() override {
        // The hook is static and captures this fixture, so it must be cleared before the fixture
        // goes away. Clearing it first also keeps notices raised by the resets below out of
        // text_input.
        InputField::on_text_input_active = nullptr;
        Log::SetQuiet(false);
        Input::Get().Reset();
        World::Get().Reset();
    }
    void Tap(Vec2 p) {
        Input::Get().PointerDown(0, p);
        Input::Get().PointerUp(0, p);
    }
    // The caret is not part of kFormJson, so it is looked up afresh on each call and callers must
    // expect null.
    Node* Caret() { return form->Find("name_field/text/caret"); }

    Node* form = nullptr;
    InputField* field = nullptr;
    Text* label = nullptr;
    std::vector<std::string> values, end_edits;
    std::vector<bool> text_input;
};

TEST_F(InputFieldTest, LimitCutsOnWholeCharactersCountedAsUtf16) {
    struct Case {
        const char* name;
        int limit;
        std::vector<std::string> commits;  // each one typed, pasted or committed by the IME at once
        std::string expected;
    };
    // The limit counts UTF-16 units, but a character is kept or dropped whole. With limit 5, "ab"
    // takes 2 units and the first emoji 2 more; the second would make 6, so the text stops at 4
    // units. A limit of 0 means none. A commit ends at its first character that does not fit,
    // while a later commit gets a new chance: after "a" and "b" with limit 3 the emoji is refused,
    // yet "c" still fits.
    const Case cases[] = {
        {"ascii", 5, {"hello world"}, "hello"},
        {"no limit", 0, {"a fairly long name for a chick"}, "a fairly long name for a chick"},
        // สวัสดี: six code points, two of them combining vowel marks that count like any other.
        {"thai with combining marks", 5, {"สวัสดี"}, "สวัสด"},
        {"thai cut right after a mark", 3, {"สวัสดี"}, "สวั"},
        {"emoji outside the BMP counts 2", 5, {"ab😀😀"}, "ab😀"},
        {"emoji that no longer fits, then one that does", 3, {"a", "b", "😀", "c"}, "abc"},
        {"paste that overflows", 6, {"abc", "defghij"}, "abcdef"},
        {"a commit is cut where it overflows, not picked through", 3, {"ab😀c"}, "ab"},
        {"paste of emoji after text", 4, {"a", "😀😀"}, "a😀"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What fits depends on the text already in the field, so each case starts from an empty
        // one.
        field->SetText("");
        field->characterLimit = c.limit;
        Tap(kNameField);
        for (const std::string& s : c.commits) Input::Get().Text(s);
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(label->text, c.expected);
    }
}

TEST_F(InputFieldTest, BackspaceRemovesOneWholeCodePoint) {
    Node* placeholder = form->Find("name_field/placeholder");
    EXPECT_TRUE(placeholder->ActiveSelf());
    Tap(kNameField);
    // Five code points of 1, 2, 4, 3 and 3 bytes. The last is a vowel mark, which is removed on
    // its own and leaves its consonant behind.
    Input::Get().Text("aé😀กี");
    EXPECT_FALSE(placeholder->ActiveSelf());
    // The typing above also reported a change, and only those of the backspaces are to be
    // compared.
    values.clear();
    for (int i = 0; i < 6; ++i) Input::Get().Backspace();
    // The last backspace, on an empty field, changes nothing and says nothing.
    EXPECT_EQ(values, (std::vector<std::string>{"aé😀ก", "aé😀", "aé", "a", ""}));
    EXPECT_TRUE(placeholder->ActiveSelf());
}

TEST_F(InputFieldTest, InvalidUtf8IsDropped) {
    Log::SetQuiet(true);
    struct Case {
        const char* name;
        std::string typed;
        std::string expected;
    };
    // C3 opens a two-byte sequence that never ends, C0 AF spells a slash in two bytes where one is
    // enough, ED A0 80 would be U+D800 and F4 90 80 80 would be U+110000. The literal with the
    // stray byte is split because "\x80c" would read the c as another hex digit.
    const Case cases[] = {
        {"lone byte FF", "\xFF", ""},
        {"sequence cut short", "a\xC3", "a"},
        {"stray continuation byte",
         "b\x80"
         "c",
         "bc"},
        {"overlong slash", "\xC0\xAF", ""},
        {"encoded surrogate", "\xED\xA0\x80", ""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", ""},
        {"valid four-byte next to junk", "\xFE\xF0\x9F\x98\x80", "😀"},
    };
    Tap(kNameField);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->SetText("");
        // Cleared after SetText, so that only notices from the typing below are counted.
        values.clear();
        Input::Get().Text(c.typed);
        EXPECT_EQ(field->text(), c.expected);
        // Input that is dropped entirely leaves the text as it was, so no change is reported for
        // it.
        EXPECT_EQ(values.size(), c.expected.empty() ? 0u : 1u);
        // Text set from code is cleaned the same way.
        field->SetText(c.typed);
        EXPECT_EQ(field->text(), c.expected);
    }
}

TEST_F(InputFieldTest, TapFocusesAndStartsTextInputAndTheCaretBlinks) {
    Input::Get().Text("ignored");  // nobody has the focus yet
    EXPECT_EQ(field->text(), "");
    field->interactable = false;
    Tap(kNameField);
    EXPECT_FALSE(field->IsFocused());
    field->interactable = true;

    Tap(kNameField);
    EXPECT_TRUE(field->IsFocused());
    EXPECT_EQ(Input::Get().Focus(), field);
    // A single entry shows that the tap on the non-interactable field did not ask for text input.
    EXPECT_EQ(text_input, std::vector<bool>{true});
    ASSERT_NE(Caret(), nullptr);
    Input::Get().Text("Roo");
    EXPECT_EQ(label->text, "Roo");

    // Half a second on, half a second off.
    const std::pair<float, bool> blink[] = {{0.25f, true}, {0.5f, false}, {0.5f, true}, {0.5f, false}};
    // Counted from the typing above, the steps end at 0.25, 0.75, 1.25 and 1.75 seconds. Each is
    // the middle of a half-second phase, away from the moment of switching: 0.75 lies between 0.5
    // and 1.0, where the caret is off.
    for (auto [dt_sec, shown] : blink) {
        World::Get().Update(dt_sec);
        EXPECT_EQ(Caret()->ActiveSelf(), shown);
    }
    Input::Get().Text("!");  // typing relights it
    EXPECT_TRUE(Caret()->ActiveSelf());
}

TEST_F(InputFieldTest, LosingTheFocusEndsTheEdit) {
    // The lambdas read the field pointer through the fixture when they are called, so they act on
    // the form built by the latest SetUp.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"tap elsewhere", [&] { Tap(kPanel); }},
        {"another field", [&] { Tap(kCodeField); }},
        {"field hidden", [&] { field->node()->SetActive(false); }},
        {"field destroyed", [&] { field->node()->Destroy(); }},
    };
    for (const auto& [name, lose] : ways) {
        SCOPED_TRACE(name);
        // Each way needs a new form, since hiding or destroying the field leaves it unusable for
        // the next one.
        SetUp();
        Tap(kNameField);
        Input::Get().Text("Roo");
        Tap(kNameField);  // a second tap on the field keeps the edit going
        EXPECT_TRUE(end_edits.empty());
        lose();
        EXPECT_EQ(end_edits, std::vector<std::string>{"Roo"});
        // Even after Destroy the field can still be read, because nodes are freed only by
        // World::EndFrame, which this test does not call.
        EXPECT_FALSE(field->IsFocused());
        EXPECT_EQ(text_input.front(), true);
        EXPECT_EQ(text_input.back(), std::string(name) == "another field");  // the other field turned it on
        // Find no longer returns nodes under a destroyed field, so there may be no caret to check.
        if (Node* caret = Caret()) {
            EXPECT_FALSE(caret->ActiveSelf());
        }
        Input::Get().Text("x");
        EXPECT_EQ(field->text(), "Roo");
        TearDown();
        // SetUp and TearDown do not empty these lists, and entries left here would fail the next
        // round.
        end_edits.clear();
        text_input.clear();
        values.clear();
    }
}

// Measures every character 30 units wide.
class WideTextContext : public RenderContext {
public:
    void DrawSvg(const std::string&, const Affine&, Vec2, Vec2, Color, FillMethod, float) override {}
    void DrawShape(const ShapeStyle&, const Affine&, Vec2, Vec2, Color, FillMethod, float) override {}
    void DrawText(const std::string&, const TextStyle&, const Affine&, Vec2, Vec2, float) override {}
    // The size is in bytes, which equals the number of characters for the ASCII text measured in
    // this test.
    Vec2 MeasureText(const std::string& text, const TextStyle& style, float) override {
        return {30.0f * static_cast<float>(text.size()), style.size};
    }
    void PushClip(const Affine&, Vec2, Vec2) override {}
    void PopClip() override {}
};

TEST_F(InputFieldTest, TheCaretStaysInsideAFieldWhoseLongTextShrinks) {
    WideTextContext ctx;
    Tap(kNameField);
    World::Get().Update(0.016f);
    field->SetText("WWWWWWWW");  // 240 units in a 280-unit box: its natural width
    field->Draw(ctx, Affine{}, 1);
    ASSERT_NE(Caret(), nullptr);
    const float natural_x = Caret()->position.x;
    label->style.fit = true;
    field->SetText("WWWWWWWWWWWW");  // 360 units: the text shrinks to the box
    field->Draw(ctx, Affine{}, 1);
    // The label is left-aligned, so at 240 units the text ended 40 short of the right edge; shrunk
    // to fit, it reaches further right and takes the caret along.
    EXPECT_GT(Caret()->position.x, natural_x);
    // The minimum plus the width of 280 is the right edge of the text box, and 8 units of slack
    // are allowed past it.
    EXPECT_LE(Caret()->position.x, form->Find("name_field/text")->RectMin().x + 280 + 8);
}

}  // namespace
}  // namespace wobble
