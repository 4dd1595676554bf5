/*
 * Edits UTF-8 text at its end and shows it through child nodes. Focus claims the input focus, and
 * typing and backspace act only while it is held. Each change to the text goes through Changed,
 * which refreshes the label and placeholder, relights the caret and raises onValueChanged. Update
 * blinks the caret, Draw places it, and OnFocusLost ends the edit.
 */
#include "platform/ui/InputField.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/Log.h"
#include "platform/Utf8Text.h"
#include "platform/scene/Template.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace wobble {

std::function<void(bool)> InputField::on_text_input_active;

namespace {

constexpr float kBlinkPeriodSec = 1.0f;  // shown for the first half, hidden for the second
constexpr float kCaretWidth = 3, kCaretGap = 2;

}  // namespace

bool InputField::Accepts() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::InteractableAt(*node());
}

bool InputField::CaretVisible() const {
    return focused_ && std::fmod(blink_sec_, kBlinkPeriodSec) < kBlinkPeriodSec / 2;
}

void InputField::SetText(const std::string& utf8) {
    std::string clean;
    if (const int invalid = AppendWithin(&clean, utf8, characterLimit)) {
        Log::Warn("ui", "InputField " + node()->Path() + ": dropped " + std::to_string(invalid) +
                            " bytes of invalid UTF-8 from the text set");
    }
    // Compared after cleaning and limiting, so setting text that comes out the same raises no
    // event.
    if (clean == text_) return;
    text_ = std::move(clean);
    Changed();
}

void InputField::Focus() {
    if (!Accepts()) return;
    Input& input = Input::Get();
    // Focusing again must not restart the blink or repeat the hook. Input is asked too, because
    // focused_ can be stale until the next Update.
    if (focused_ && input.Focus() == this) return;
    // Comes before focused_ is set, so a field that loses the focus here can report false to the
    // hook before this one reports true.
    input.SetFocus(this, handle());
    focused_ = true;
    blink_sec_ = 0;
    caret_dirty_ = true;
    // The only place that creates the caret; SetCaretShown just toggles one that exists.
    Caret(true);
    SetCaretShown(true);
    if (on_text_input_active) on_text_input_active(true);
}

void InputField::OnPointerClick(PointerEvent&) {
    Focus();
}

void InputField::OnTextInput(const std::string& utf8) {
    if (!focused_ || !Accepts()) return;
    const std::size_t before = text_.size();
    if (const int invalid = AppendWithin(&text_, utf8, characterLimit)) {
        Log::Warn("ui", "InputField " + node()->Path() + ": dropped " + std::to_string(invalid) +
                            " bytes of invalid UTF-8 from typed text");
    }
    // Text is only appended here, so an equal size means nothing was taken, for instance at the
    // character limit.
    if (text_.size() != before) Changed();
}

void InputField::OnBackspace() {
    if (!focused_ || !Accepts() || text_.empty()) return;
    // Back over the continuation bytes to the start of the last character.
    std::size_t n = text_.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(text_[n]) & 0xC0) == 0x80) --n;
    // For "aé" (bytes 61 C3 A9) n starts at 2, steps back over A9 to 1, and the resize leaves "a".
    text_.resize(n);
    Changed();
}

void InputField::OnFocusLost() {
    // OnDisable may arrive here a second time after Input has already called this; the guard keeps
    // onEndEdit to one call per edit.
    if (!focused_) return;
    focused_ = false;
    SetCaretShown(false);
    if (on_text_input_active) on_text_input_active(false);
    onEndEdit.Invoke(text_);
}

void InputField::OnEnable() {
    Refresh();
}

void InputField::OnDisable() {
    if (!focused_) return;
    // A hidden field ends its edit; Input calls OnFocusLost when it still holds us.
    if (Input::Get().Focus() == this) Input::Get().SetFocus(nullptr, NodeHandle());
    OnFocusLost();
}

void InputField::Update(float dt_sec) {
    // The focus may have been taken without telling us (Input reset between scenes).
    if (focused_ && Input::Get().Focus() != this) {
        OnFocusLost();
        return;
    }
    // Wrapped to one period so the float keeps its precision during a long edit.
    blink_sec_ = std::fmod(blink_sec_ + std::max(0.0f, dt_sec), kBlinkPeriodSec);
    SetCaretShown(CaretVisible());
}

void InputField::Changed() {
    Refresh();
    // The caret stays lit while typing.
    blink_sec_ = 0;
    SetCaretShown(focused_);
    onValueChanged.Invoke(text_);
}

void InputField::Refresh() {
    caret_dirty_ = true;
    // Before the node is live its children may not be built yet; OnEnable refreshes.
    if (!IsActiveAndEnabled()) return;
    Node* t = node()->Find(text_child);
    auto* label = t ? t->GetComponent<Text>() : nullptr;
    if (label) {
        label->text = text_;
    } else if (!warned_missing_) {
        // One warning per field, since Refresh runs on every change.
        warned_missing_ = true;
        Log::Warn("ui", "InputField " + node()->Path() + " has no Text child \"" + text_child + "\"");
    }
    if (Node* p = node()->Find(placeholder_child)) p->SetActive(text_.empty());
}

Node* InputField::Caret(bool create) {
    Node* t = node()->Find(text_child);
    if (!t) return nullptr;
    Node* caret = t->Find("caret");
    if (caret || !create) return caret;
    caret = t->CreateChild("caret");
    auto* label = t->GetComponent<Text>();
    caret->size = {kCaretWidth, label ? label->style.size : 32};
    auto* bar = caret->AddComponent<Image>();
    bar->use_shape = true;
    bar->shape.radius = kCaretWidth / 2;
    bar->color = label ? label->style.color : Color::FromHex("#5A3E2B");
    bar->raycast_target = false;  // a tap on the caret is a tap on the field
    // Starts hidden; Focus shows it right after creating it.
    caret->SetActive(false);
    return caret;
}

void InputField::SetCaretShown(bool shown) {
    if (Node* caret = Caret(false)) caret->SetActive(shown);
}

// Paints nothing itself: it moves the caret node here because measuring the text needs the render
// context. The width is measured again only after caret_dirty_ is set.
void InputField::Draw(RenderContext& ctx, const Affine&, float) {
    if (!focused_) return;
    Node* t = node()->Find(text_child);
    Node* caret = t ? t->Find("caret") : nullptr;
    auto* label = t ? t->GetComponent<Text>() : nullptr;
    if (!caret || !label) return;
    if (caret_dirty_) {
        caret_x_ = text_.empty() ? 0 : ctx.MeasureText(text_, label->style, 0).x;
        // A long text that shrinks to fit ends at the edge of its box, and so does the caret.
        if (label->style.fit) caret_x_ = std::min(caret_x_, t->size.x - 2 * label->style.outline);
        caret_dirty_ = false;
    }
    const Vec2 min = t->RectMin();
    const float h = caret->size.y;
    float x = min.x + caret_x_;
    // Centred text grows to both sides, so its end lies half its width right of the middle: 60
    // wide text in a 200 wide box starting at 0 ends at 130.
    if (label->style.align == TextAlign::Center) x = min.x + t->size.x / 2 + caret_x_ / 2;
    // Right-aligned text ends at the box edge whatever its width.
    if (label->style.align == TextAlign::Right) x = min.x + t->size.x;
    float y = min.y + t->size.y / 2;
    // y grows upwards, so the top is min.y plus the height, and the caret's centre sits half its
    // own height below that.
    if (label->style.valign == VerticalAlign::Top) y = min.y + t->size.y - h / 2;
    if (label->style.valign == VerticalAlign::Bottom) y = min.y + h / 2;
    caret->position = {x + kCaretGap, y};
}

namespace {

void LoadInputField(Node& n, TemplateFields& f) {
    auto* field = n.AddComponent<InputField>();
    field->characterLimit = f.Int("character_limit", 0);
    if (field->characterLimit < 0) {
        f.Error("\"character_limit\" must not be negative (0 means no limit)");
        field->characterLimit = 0;
    }
    field->interactable = f.Bool("interactable", true);
    field->text_child = f.String("text_child", field->text_child);
    field->placeholder_child = f.String("placeholder", field->placeholder_child);
    // Must stay last: SetText applies the character limit, and its refresh looks up the child
    // names read above.
    field->SetText(f.String("text", ""));
}

}  // namespace

void RegisterInputFieldComponents() {
    Templates::RegisterComponent("InputField", LoadInputField);
}

}  // namespace wobble
