/*
 * Runs the engine gallery through one component, GalleryScreen, which sits on a screen template,
 * writes its texts, answers its buttons and keeps a coin and a clip moving. Nodes are looked up by
 * path, and a path the template lacks is skipped, so the template can lose parts without breaking
 * the code. OnEnable connects the events and OnDisable cuts them again. Update only times the
 * jump; the clip's finish event brings the figure back to idle.
 */
#include "app/GalleryScene.h"

#include <cmath>

#include "platform/anim/ClipPlayer.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "services/LocalizingManager.h"
#include "services/PopupLocal.h"
#include "services/SoundManager.h"

namespace wobble {

namespace {

// Each code is used twice in Refresh: as the language to look the text up in and as part of a node
// name, such as "lang_zh-cn". A new entry needs both.
const char* const kLanguages[] = {"en", "es", "pt", "ko", "ja", "zh-cn", "fr", "ru", "th", "pl", "id", "gr"};

// Gives null when either the node or its Text is missing, so callers test the result.
Text* TextAt(Node& root, const std::string& path) {
    Node* n = root.Find(path);
    return n ? n->GetComponent<Text>() : nullptr;
}

// Fills the gallery's texts, answers its buttons and keeps its motion going.
class GalleryScreen : public Component {
public:
    bool WantsUpdate() const override { return true; }

    void OnEnable() override {
        Node& root = *node();
        Refresh();
        // The callback holds the node's handle rather than this: if the node is gone, Get gives
        // null and nothing happens. The tap callback below does the same.
        on_language_ = LocalizingManager::OnLanguageChanged.Add([h = handle()] {
            if (Node* n = h.Get())
                if (auto* g = n->GetComponent<GalleryScreen>()) g->Refresh();
        });
        if (Node* b = root.Find("btn_tap"))
            if (auto* button = b->GetComponent<Button>())
                taps_conn_ = button->onClick.Add([h = handle()] {
                    if (Node* n = h.Get())
                        if (auto* g = n->GetComponent<GalleryScreen>()) g->OnTap();
                });
        SoundManager::GetInstance().PlayBGM("sound_bgm_title", 0.5f, true);
        if (Node* b = root.Find("btn_language"))
            if (auto* button = b->GetComponent<Button>())
                language_conn_ = button->onClick.Add([] { PopupLocal::Create(); });
        // The running tween: the coin bobs up and down and spins on its axis, back and forth for ever.
        if (Node* coin = root.Find("pop_motion/img_coin_tween")) {
            // Put back to the start values first, since OnDisable stops the tweens wherever the
            // coin happens to be. Without this, enabling the screen again would bob over a
            // different range.
            coin->position = {-60, 30};
            coin->scale = {1, 1};
            // Up from y 30 to 54 in 0.55 s and back again, so one full bob takes 1.1 s.
            Tweens::MoveTo(coin, {-60, 54}, 0.55f, Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
            // x runs from 1 through 0 to -1, which narrows the flat picture and mirrors it, and so
            // looks like a turn.
            Tweens::ScaleTo(coin, Vec2{-1, 1}, 0.9f, Ease::InOutQuad).SetLoops(-1, LoopType::Yoyo);
        }
        if (Node* m = root.Find("pop_motion/mc_bounce")) {
            if (auto* clip = m->GetComponent<ClipPlayer>()) {
                clip_conn_ = clip->onFinish.Add([h = m->Handle()](const std::string&) {
                    if (Node* n = h.Get())
                        if (auto* c = n->GetComponent<ClipPlayer>()) c->Play("idle");
                });
                // The clip names the sound of each moment in its events.
                clip_event_conn_ = clip->onEvent.Add([](const std::string&, const std::string& sound) {
                    if (!sound.empty()) SoundManager::GetInstance().PlaySFX(sound, 0.8f);
                });
            }
        }
    }

    void OnDisable() override {
        // Both tweens loop without end, so they have to be stopped by hand.
        if (Node* coin = node()->Find("pop_motion/img_coin_tween")) Tweens::KillAll(coin->Handle());
        on_language_.Disconnect();
        taps_conn_.Disconnect();
        language_conn_.Disconnect();
        clip_conn_.Disconnect();
        clip_event_conn_.Disconnect();
    }

    void Update(float dt_sec) override {
        t_ += dt_sec;
        // Every three seconds the chick jumps.
        if (static_cast<int>(t_ / 3.0f) != static_cast<int>((t_ - dt_sec) / 3.0f))
            if (Node* m = node()->Find("pop_motion/mc_bounce"))
                if (auto* clip = m->GetComponent<ClipPlayer>()) clip->Play("jump");
    }

    // Runs on enable and again on each language change; it overwrites the texts in place and
    // leaves the tap count alone.
    void Refresh() {
        Node& root = *node();
        auto set = [&](const std::string& path, const std::string& key) {
            if (Text* t = TextAt(root, path)) t->text = LocalizingManager::GetStr(key);
        };
        set("pop_header/tf_title", "gallery_title");
        set("btn_tap/tf_label", "gallery_button");
        set("btn_language/tf_label", "popup_language_title");
        set("grp_size/tgl_a/tf_label", "gallery_toggle_a");
        set("grp_size/tgl_b/tf_label", "gallery_toggle_b");
        set("grp_size/tgl_c/tf_label", "gallery_toggle_c");
        set("ipt_name/placeholder", "gallery_input_hint");
        for (const char* code : kLanguages) {
            if (Text* t = TextAt(root, std::string("pop_languages/lang_") + code + "/tf_line")) {
                // These lines stay in their own language whatever the game speaks, and the style
                // carries the same code so that the text is drawn as that language.
                t->text = LocalizingManager::GetStrIn("gallery_hello", code);
                t->style.language = code;
            }
        }
        // Nodes count from 0 but labels from 1: item_0 shows 1 and item_19 shows 20.
        for (int i = 0; i < 20; ++i)
            if (Text* t = TextAt(root, "scr_list/content/item_" + std::to_string(i) + "/tf_label"))
                t->text = LocalizingManager::GetStr("gallery_list_item", i + 1);
        ShowTaps();
    }

    void OnTap() {
        ++taps_;
        ShowTaps();
    }

    // Before the first tap the label is empty rather than "x0"; three taps give "x3".
    void ShowTaps() {
        if (Text* t = TextAt(*node(), "pop_motion/tf_taps"))
            t->text = taps_ > 0 ? "x" + std::to_string(taps_) : "";
    }

private:
    float t_ = 0;
    int taps_ = 0;
    ScopedConnection on_language_, taps_conn_, language_conn_, clip_conn_, clip_event_conn_;
};

}  // namespace

void RegisterGalleryScene() {
    Templates::RegisterComponent("GalleryScreen",
                                 [](Node& n, TemplateFields&) { n.AddComponent<GalleryScreen>(); });
    // The language button opens this popup, so it is registered together with the gallery.
    PopupLocal::Register();
    World::Get().RegisterScene("gallery", [] { return Templates::Instantiate("Prefabs/Scenes/Gallery"); });
}

}  // namespace wobble
