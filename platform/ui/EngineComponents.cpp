/*
 * Binds the component names used in templates to loaders. A loader adds its component to the node
 * and copies the template's fields into it, passing a default with each read.
 * RegisterEngineComponents ties the loaders here to their names, then calls the registration
 * functions of the scroll view, input field, toggle and clip components.
 */
#include "platform/ui/EngineComponents.h"

#include "platform/anim/ClipPlayer.h"
#include "platform/scene/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/Mask.h"
#include "platform/ui/NetworkImage.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace wobble {

namespace {

FillMethod ReadFill(TemplateFields& f) {
    const std::string m = f.String("fill", "none");
    if (m == "horizontal") return FillMethod::Horizontal;
    if (m == "vertical") return FillMethod::Vertical;
    if (m == "radial") return FillMethod::Radial;
    // An unknown word is reported, then treated like "none".
    if (m != "none") f.Error("\"fill\" must be none, horizontal, vertical or radial");
    return FillMethod::None;
}

TextAlign ReadAlign(TemplateFields& f) {
    const std::string a = f.String("align", "center");
    if (a == "left") return TextAlign::Left;
    if (a == "right") return TextAlign::Right;
    if (a != "center") f.Error("\"align\" must be left, center or right");
    return TextAlign::Center;
}

void LoadImage(Node& n, TemplateFields& f) {
    auto* img = n.AddComponent<Image>();
    img->sprite = f.String("sprite", "");
    img->color = f.Colour("color", Color{});
    img->raycast_target = f.Bool("raycast", true);
    img->fill_method = ReadFill(f);
    img->fill_amount = f.Float("fill_amount", 1);
    // An image without a sprite always takes this branch and is drawn as a shape, so a template
    // giving only a colour gets a rectangle with radius 0 and no outline. With a sprite, the shape
    // values are stored but use_shape stays false, and Image::Draw picks the sprite anyway.
    if (f.Has("radius") || f.Has("outline") || f.Has("outline_width") || img->sprite.empty()) {
        img->use_shape = img->sprite.empty();
        img->shape.radius = f.Float("radius", 0);
        // Passing the present value as the default keeps the outline colour ShapeStyle starts
        // with.
        img->shape.outline = f.Colour("outline", img->shape.outline);
        img->shape.outline_width = f.Float("outline_width", 0);
    }
}

void LoadText(Node& n, TemplateFields& f) {
    auto* t = n.AddComponent<Text>();
    t->text = f.String("text", "");
    t->style.size = f.Float("font_size", 32);
    t->style.bold = f.Bool("bold", true);
    t->style.color = f.Colour("color", Color{});
    t->style.outline = f.Float("outline", 0);
    t->style.outline_color = f.Colour("outline_color", t->style.outline_color);
    t->style.align = ReadAlign(f);
    t->style.wrap = f.Bool("wrap", false);
    t->style.fit = f.Bool("fit", false);
    t->style.language = f.String("language", "");
    // The localizing component is added only when the template has a key; other texts keep just
    // the literal string read above.
    if (f.Has("key")) n.AddComponent<LocalizedText>()->key = f.String("key", "");
    const std::string v = f.String("valign", "middle");
    // Anything but "top" or "bottom" gives Middle.
    t->style.valign = v == "top"      ? VerticalAlign::Top
                      : v == "bottom" ? VerticalAlign::Bottom
                                      : VerticalAlign::Middle;
}

void LoadButton(Node& n, TemplateFields& f) {
    auto* b = n.AddComponent<Button>();
    b->interactable = f.Bool("interactable", true);
    b->animate = f.Bool("animate", true);
}

void LoadCanvasGroup(Node& n, TemplateFields& f) {
    auto* g = n.AddComponent<CanvasGroup>();
    g->alpha = f.Float("alpha", 1);
    g->interactable = f.Bool("interactable", true);
    g->blocks_raycasts = f.Bool("blocks_raycasts", true);
}

}  // namespace

void RegisterEngineComponents() {
    Templates::RegisterComponent("Image", LoadImage);
    Templates::RegisterComponent("Text", LoadText);
    Templates::RegisterComponent("Button", LoadButton);
    Templates::RegisterComponent("CanvasGroup", LoadCanvasGroup);
    Templates::RegisterComponent("NetworkImage", [](Node& n, TemplateFields& f) {
        auto* img = n.AddComponent<NetworkImage>();
        img->color = f.Colour("color", Color{});
        // Defaults to false where Image defaults to true, so a template that swaps one for the
        // other must set "raycast" itself to keep the same pointer behaviour.
        img->raycast_target = f.Bool("raycast", false);
    });
    Templates::RegisterComponent("Mask", [](Node& n, TemplateFields&) { n.AddComponent<Mask>(); });
    RegisterScrollViewComponents();
    RegisterInputFieldComponents();
    RegisterToggleComponents();
    RegisterClipComponents();
}

}  // namespace wobble
