#include "platform/ui/InputField.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/Log.h"
#include "platform/scene/Template.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace wobble {

std::function<void(bool)> InputField::on_text_input_active;

namespace {

constexpr float kBlinkPeriodSec = 1.0f;  // shown for the first half, hidden for the second
constexpr float kCaretWidth = 3, kCaretGap = 2;

// Length (1..4) of the well-formed UTF-8 sequence at s[i], or 0 when there is none; *cp gets its code point.
// Overlong forms, surrogates and code points past U+10FFFF are not well formed.
int DecodeUtf8(std::string_view s, std::size_t i, char32_t* cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    int len;
    char32_t c, min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *cp = c;
    return len;
}

int Utf16Units(char32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}

int Utf16Length(std::string_view valid_utf8) {
    int units = 0;
    char32_t cp;
    for (std::size_t i = 0; i < valid_utf8.size();) {
        const int len = DecodeUtf8(valid_utf8, i, &cp);
        if (len == 0) return units;  // cannot happen: the field only holds valid text
        units += Utf16Units(cp);
        i += len;
    }
    return units;
}

// Appends the well-formed characters of `in` to `out` while they fit in `limit` units (0: no limit),
// stopping at the first that does not. Returns how many bytes were dropped as invalid UTF-8.
int AppendWithin(std::string* out, std::string_view in, int limit) {
    int units = Utf16Length(*out);
    int invalid = 0;
    char32_t cp;
    for (std::size_t i = 0; i < in.size();) {
        const int len = DecodeUtf8(in, i, &cp);
        if (len == 0) {
            ++invalid;
            ++i;
            continue;
        }
        // One line of text: line breaks, tabs and other control characters have no place in it.
        const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
        if (!control) {
            if (limit > 0 && units + Utf16Units(cp) > limit) break;
            units += Utf16Units(cp);
            out->append(in.substr(i, len));
        }
        i += len;
    }
    return invalid;
}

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
    if (clean == text_) return;
    text_ = std::move(clean);
    Changed();
}

void InputField::Focus() {
    if (!Accepts()) return;
    Input& input = Input::Get();
    if (focused_ && input.Focus() == this) return;
    input.SetFocus(this, handle());
    focused_ = true;
    blink_sec_ = 0;
    caret_dirty_ = true;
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
    if (text_.size() != before) Changed();
}

void InputField::OnBackspace() {
    if (!focused_ || !Accepts() || text_.empty()) return;
    // Back over the continuation bytes to the start of the last character.
    std::size_t n = text_.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(text_[n]) & 0xC0) == 0x80) --n;
    text_.resize(n);
    Changed();
}

void InputField::OnFocusLost() {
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
    caret->SetActive(false);
    return caret;
}

void InputField::SetCaretShown(bool shown) {
    if (Node* caret = Caret(false)) caret->SetActive(shown);
}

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
    if (label->style.align == TextAlign::Center) x = min.x + t->size.x / 2 + caret_x_ / 2;
    if (label->style.align == TextAlign::Right) x = min.x + t->size.x;
    float y = min.y + t->size.y / 2;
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
    field->SetText(f.String("text", ""));
}

}  // namespace

void RegisterInputFieldComponents() {
    Templates::RegisterComponent("InputField", LoadInputField);
}

}  // namespace wobble
