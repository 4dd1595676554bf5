#pragma once
// A one-line text entry: a tap focuses it and opens the platform's text input, typed UTF-8 text is
// appended up to a character limit, and a caret blinks at the end while it has the focus.
#include <functional>
#include <string>

#include "platform/Event.h"
#include "platform/render/RenderContext.h"
#include "platform/scene/Input.h"
#include "platform/scene/Node.h"

namespace wobble {

class InputField : public Component, public PointerHandler, public TextReceiver, public Drawable {
public:
    // Most text units the field holds, counted as UTF-16 counts them (a character outside the Basic
    // Multilingual Plane is 2); 0 means no limit. Applies to text typed or set from now on.
    int characterLimit = 0;
    // Taps and typing are ignored while false.
    bool interactable = true;
    // Paths below this node of the Text that shows the value and of the node shown while it is empty.
    std::string text_child = "text";
    std::string placeholder_child = "placeholder";

    // Raised with the new value after every change, typed or set.
    Event<const std::string&> onValueChanged;
    // Raised with the value when the field loses the focus (a tap elsewhere, another field, hidden).
    Event<const std::string&> onEndEdit;

    // Turns the platform's text input (and the on-screen keyboard or IME) on or off; the app sets it.
    static std::function<void(bool)> on_text_input_active;

    // Always valid UTF-8 and within the limit.
    const std::string& text() const { return text_; }
    // Replaces the value; invalid UTF-8 is dropped and the rest is cut to the limit on whole characters.
    void SetText(const std::string& utf8);
    // Takes the keyboard focus and starts text input, as a tap does; ignored while not interactable.
    void Focus();
    bool IsFocused() const { return focused_; }
    // Whether the caret is showing at this moment of its blink.
    bool CaretVisible() const;

    void OnPointerClick(PointerEvent&) override;
    void OnTextInput(const std::string& utf8) override;
    void OnBackspace() override;
    void OnFocusLost() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return focused_; }
    // Places the caret after the text as it is drawn (only drawing knows the text's width).
    void Draw(RenderContext& ctx, const Affine& world, float alpha) override;

private:
    bool Accepts() const;
    void Refresh();
    Node* Caret(bool create);
    void SetCaretShown(bool shown);
    void Changed();

    std::string text_;
    bool focused_ = false;
    float blink_sec_ = 0;
    bool caret_dirty_ = true;
    float caret_x_ = 0;
    bool warned_missing_ = false;
};

// Makes "InputField" usable in templates (fields: text, character_limit, interactable, text_child,
// placeholder).
void RegisterInputFieldComponents();

}  // namespace wobble
