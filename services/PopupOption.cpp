/*
 * Runs the options panel, whose switches draw themselves from saved values and not from state of
 * their own. A click on a switch writes the new value and calls Refresh, which reads all of them
 * back and redraws. Popups opened from here go through HandOver, which waits for the other popup
 * to close and then lets a callback reopen this one or leave for the title. OptionButton is the
 * entry from the game screen and refuses while the game is busy.
 */
#include "services/PopupOption.h"

#include "economy/GameData.h"
#include "monetisation/ShopBonus.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/scene/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scene/SceneGame.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/HapticManager.h"
#include "services/LocalizingManager.h"
#include "services/NotificationManager.h"
#include "services/PopupButtons.h"
#include "services/PopupCoupon.h"
#include "services/PopupLocal.h"
#include "services/PopupReset.h"
#include "services/SoundManager.h"
#include "shell/GameSceneManager.h"
#include "shell/PopupManager.h"

namespace wobble {

std::function<void(PopupOption&, Node&)> PopupOption::attach_shop_bonus;

namespace {
constexpr const char* kNotifiButton = "btn_notifi";
// The knob stays white when its switch is greyed, so an off switch still reads as a switch.
constexpr const char* kKnob = "switch/img_knob";
// The knob's x on the track: right when on, left when off.
constexpr float kKnobX = 26;

// Leaves the game screen for the title: every text is rebuilt (a new language) or the game starts
// over (a reset).
void ReloadTitle() {
    SoundManager::GetInstance().StopBGM();
    GameSceneManager::GetInstance().LoadScene("SceneTitle");
}
}  // namespace

const std::vector<PopupOption::Switch>& PopupOption::Switches() {
    // Built once and kept for the whole run, so the click handlers can hold references to its
    // entries.
    static const std::vector<Switch> switches = {
        {"btn_mute", [] { return !GameData::OptionMute(); },
         [](bool on) {
             // The switch shows sound while the option stores mute, so the two are opposite:
             // switching on saves mute as false.
             GameData::SetOptionMute(!on);
             GameData::SaveOption();
         }},
        {"btn_music", [] { return SoundManager::GetInstance().isEnableBGM(); },
         [](bool on) { SoundManager::GetInstance().SetEnableBGM(on); }},
        {"btn_vibration", [] { return HapticManager::isEnabled(); },
         [](bool on) {
             HapticManager::SetEnabled(on);
             if (on) HapticManager::Play(HapticManager::Level::Medium);  // the player feels it is back
         }},
    };
    return switches;
}

PopupOption* PopupOption::Create() {
    PopupOption* popup = PopupManager::GetInstance().Open<PopupOption>(kName);
    // Logged even when Open returned nullptr.
    FirebaseAnalyticsManager::Log("game-option");
    return popup;
}

void PopupOption::Register() {
    PopupManager::RegisterPopup<PopupOption>(kName);
    Templates::RegisterComponent("OptionButton",
                                 [](Node& n, TemplateFields&) { n.AddComponent<OptionButton>(); });
}

namespace {
// The colours a button's graphics had before the first greying, kept on the button so "not grey"
// gives them back (a green track stays green, brown text stays brown).
class ColorsBeforeGrey : public Component {
public:
    // These are plain pointers, so the graphics under the button must live as long as this
    // component.
    std::vector<std::pair<Image*, Color>> images;
    std::vector<std::pair<Text*, Color>> texts;
};
}  // namespace

void PopupOption::SetGrey(Node& node, bool grey) {
    auto* before = node.GetComponent<ColorsBeforeGrey>();
    // The colours are recorded on the first call only; recording again after a greying would store
    // grey as the original. A graphic added under the node later is not in the lists and keeps its
    // colour.
    if (!before) {
        before = node.AddComponent<ColorsBeforeGrey>();
        std::vector<Image*> images;
        node.GetComponentsInChildren(images, true);
        for (Image* image : images) before->images.emplace_back(image, image->color);
        std::vector<Text*> texts;
        node.GetComponentsInChildren(texts, true);
        for (Text* text : texts) before->texts.emplace_back(text, text->style.color);
    }
    auto apply = [grey](Color& color, const Color& original) {
        // Alpha is taken from the current colour, not the recorded one. An original of (0.2, 0.8,
        // 0.3) now at alpha 0.5 turns to (0.45, 0.45, 0.45, 0.5), and later returns to (0.2, 0.8,
        // 0.3) with the alpha it has by then.
        color =
            grey ? Color{kGrey, kGrey, kGrey, color.a} : Color{original.r, original.g, original.b, color.a};
    };
    for (auto& [image, original] : before->images) apply(image->color, original);
    for (auto& [text, original] : before->texts) apply(text->style.color, original);
}

void PopupOption::OnEnableChild() {
    connections_.clear();
    // A permission question left unanswered in an earlier showing must not block the reminder
    // switch in this one.
    requesting_ = false;
    Node& root = *node();
    auto bind = [this](const std::string& path, std::function<void(PopupOption&)> fn) {
        BindPopupButton<PopupOption>(*this, path, std::move(fn), connections_);
    };
    for (const char* path : {"btn_dimmed", "pop_option/btn_close"})
        bind(path, [](PopupOption& p) { p.Close(); });
    // Capturing s by reference is sound because Switches() returns a static vector that is never
    // changed.
    for (const Switch& s : Switches())
        bind(std::string("pop_option/") + s.button, [&s](PopupOption& p) { p.OnClickSwitch(s); });
    bind(std::string("pop_option/") + kNotifiButton, [](PopupOption& p) { p.OnClickNotifi(); });
    bind("pop_option/btn_local", [](PopupOption& p) { p.OnClickLocal(); });
    bind("pop_option/btn_reset", [](PopupOption& p) { p.OnClickReset(); });
    // The same pages as the bonus gifts' links; the web site is the game's page (the share link).
    bind("pop_option/btn_youtube_circle", [](PopupOption&) { OpenLink(YoutubeButton::ChannelUrl(), nullptr); });
    bind("pop_option/btn_facebook_circle",
         [](PopupOption&) { OpenLink(LikeButton::PageUrl(), "game-link-facebook"); });
    bind("pop_option/btn_more",
         [](PopupOption&) { OpenLink(Services::Settings().share_url, "game-link-more"); });
    if (Node* bonus = root.Find("pop_option/shop_bonus")) {
        if (attach_shop_bonus)
            attach_shop_bonus(*this, *bonus);
        else
            bind("pop_option/shop_bonus/btn_coupon", [](PopupOption& p) { p.OnClickCoupon(); });
    }
    ShowLanguageName();
    Refresh();
}

void PopupOption::OnDisableChild() {
    connections_.clear();
}

void PopupOption::Refresh() {
    Node* panel = node()->Find("pop_option");
    if (!panel) return;
    auto draw = [panel](const char* button, bool on) {
        Node* n = panel->Find(button);
        if (!n) return;
        // Has to come before the knob is painted: the knob lies under the button, so SetGrey greys
        // it too. For a switch that is on, SetGrey has already given the knob its own colour back.
        SetGrey(*n, !on);
        if (Node* knob = n->Find(kKnob)) {
            // The two ends mirror each other around the track's centre: x is 26 when on and -26
            // when off.
            knob->position.x = on ? kKnobX : -kKnobX;
            if (auto* image = knob->GetComponent<Image>(); image && !on)
                image->color = Color{1, 1, 1, image->color.a};
        }
    };
    for (const Switch& s : Switches()) draw(s.button, s.is_on());
    draw(kNotifiButton, GameData::OptionNotifi());
    // OnClickSwitch relies on this line to carry a new mute setting to the sounds, since the mute
    // switch itself only stores the option.
    SoundManager::GetInstance().ApplyMute(GameData::OptionMute());
}

void PopupOption::OnClickSwitch(const Switch& s) {
    // The new state is derived from the saved value, not from the drawing. Music that is on gives
    // set_on(false), and Refresh then draws it grey with the knob on the left.
    s.set_on(!s.is_on());
    Refresh();
}

void PopupOption::OnClickNotifi() {
    if (GameData::OptionNotifi()) {
        NotificationManager::Disable();
        Refresh();
        return;
    }
    if (requesting_) return;  // one question at a time
    requesting_ = true;
    // The answer itself is ignored: Refresh reads the saved option, so the switch shows what was
    // really stored. The handle covers a popup that is gone by the time the player answers.
    NotificationManager::RequestEnable([h = handle()](bool) {
        if (auto* p = Resolve<PopupOption>(h)) {
            p->requesting_ = false;
            p->Refresh();
        }
    });
}

// Subscribes to the other popup's OnClose and runs back once that fires, provided both popups
// still resolve. back receives the same popup that was passed as other, which is what makes the
// downcasts in the callers valid.
void PopupOption::HandOver(PopupBase* other, bool hide, std::function<void(PopupOption&, PopupBase&)> back) {
    if (!other) return;  // nothing opened: this popup stays as it is
    // Kept apart from connections_, which OnDisableChild clears; hiding this popup would otherwise
    // cut the link that brings it back.
    handed_over_ = other->OnClose.Add([h = handle(), other_h = other->handle(), back = std::move(back)] {
        auto* p = Resolve<PopupOption>(h);
        auto* closed = Resolve<PopupBase>(other_h);
        if (!p || !closed) return;
        p->handed_over_.Disconnect();
        back(*p, *closed);
    });
    if (hide) node()->SetActive(false);
}

void PopupOption::OnClickLocal() {
    PopupLocal* picker = PopupLocal::Create();
    FirebaseAnalyticsManager::Log("game-local");
    // Closing without a choice reopens the options, which HandOver had hidden; a choice goes to
    // the title so that the texts are rebuilt.
    HandOver(picker, true, [](PopupOption& p, PopupBase& closed) {
        if (static_cast<PopupLocal&>(closed).picked)
            ReloadTitle();
        else
            p.Open();
    });
}

void PopupOption::OnClickCoupon() {
    PopupCoupon* coupon = PopupCoupon::Create();
    FirebaseAnalyticsManager::Log("game-coupon(option)");
    HandOver(coupon, true, [](PopupOption& p, PopupBase&) { p.Open(); });
}

void PopupOption::OnClickReset() {
    // The dialog opens over this popup; once it has wiped the save, the game starts over on the title.
    HandOver(PopupReset::Create(), false, [](PopupOption& p, PopupBase& closed) {
        // A cancelled reset needs no action, because this popup was never hidden and is still
        // there under the dialog.
        if (!static_cast<PopupReset&>(closed).Done()) return;
        p.Close();
        ReloadTitle();
    });
}

void PopupOption::OpenLink(const std::string& url, const char* event) {
    Services::Browse().OpenUrl(url);
    // A null event means the link is opened without a log entry, as for the YouTube button.
    if (event) FirebaseAnalyticsManager::Log(event);
}

void PopupOption::ShowLanguageName() {
    Node* n = node()->Find("pop_option/btn_local/value/tf_value");
    auto* text = n ? n->GetComponent<Text>() : nullptr;
    if (!text) return;
    const std::string code = LocalizingManager::GetCurrentLanguage();
    text->text = LocalizingManager::GetStr("language_" + code);
    // The style takes the same code as the text, as in the picker's labels, so the name is drawn
    // in that language's forms.
    text->style.language = code;
}

void OptionButton::Awake() {
    // Decided once, when the component awakes: a value of 1 hides the button and 2 shows it.
    node()->SetActive(GameData::IsClear() > 1);
}

void OptionButton::OnEnable() {
    auto* button = node()->GetComponent<Button>();
    if (!button) return;
    click_ = button->onClick.Add([] {
        SceneGame* game = SceneGame::GetInstance();
        // The state is only checked when a SceneGame exists; without one the options open
        // directly.
        if (game && game->State() != GameState::NONE) return;  // the pet is busy
        PopupOption::Create();
    });
}

void OptionButton::OnDisable() {
    click_.Disconnect();
}

}  // namespace wobble
