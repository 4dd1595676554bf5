/*
 * Runs the screen where the player names the pet. Awake looks up the child nodes once; OnEnable
 * subscribes to them, fills in the texts, starts the egg clip and offers a random name. Pressing
 * next with a usable name locks the screen, stores the name, plays the egg's open clip and loads
 * the game scene after a delay. OnEnable lifts the lock again.
 */
#include "shell/SceneCreate.h"

#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/tween/NodeTimers.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "scene/CustomDataManager.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/HapticManager.h"
#include "services/LocalizingManager.h"
#include "services/SoundManager.h"
#include "shell/GameSceneManager.h"
#include "tutorial/TutorialMarks.h"

namespace wobble {

namespace {
// The mark that keeps the intro-next event from being logged again once a name was accepted.
constexpr int kMarkNamed = 41;

void SetLabel(Node* button, const char* key) {
    Node* label = button ? button->Find("tf_label") : nullptr;
    if (auto* t = label ? label->GetComponent<Text>() : nullptr) t->text = LocalizingManager::GetStr(key);
}
}  // namespace

// An empty name counts as blank too, as the loop has nothing to reject. Only these four characters
// are whitespace here, so a full-width space passes as a name.
bool SceneCreate::IsBlank(const std::string& name) {
    for (char c : name)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

void SceneCreate::Awake() {
    Node& root = *node();
    if (Node* n = root.Find("btn_next")) btn_next_ = n->Handle();
    if (Node* n = root.Find("btn_random")) btn_random_ = n->Handle();
    if (Node* n = root.Find("tf_intro_bg/tf_input")) input_ = n->Handle();
    if (Node* n = root.Find("mc_egg")) egg_ = n->Handle();
}

void SceneCreate::SetInteractable(bool on) {
    // The next button is left out; the isEnable test in OnClickNext blocks it instead.
    if (auto* b = Resolve<Button>(btn_random_)) b->interactable = on;
    if (auto* f = Resolve<InputField>(input_)) f->interactable = on;
}

void SceneCreate::OnEnable() {
    isEnable = true;
    SetInteractable(true);
    // Old subscriptions go first, so one press cannot run a handler twice after the screen is
    // shown again.
    connections_.clear();
    // Handlers look the screen up through its handle at each call, so they hold no raw pointer
    // that could outlive it.
    auto self = [h = handle()]() -> SceneCreate* {
        Node* n = h.Get();
        return n ? n->GetComponent<SceneCreate>() : nullptr;
    };
    if (auto* b = Resolve<Button>(btn_next_))
        connections_.emplace_back(b->onClick.Add([self] {
            if (auto* s = self()) s->OnClickNext();
        }));
    if (auto* b = Resolve<Button>(btn_random_))
        connections_.emplace_back(b->onClick.Add([self] {
            if (auto* s = self()) s->OnClickRandom();
        }));
    SetLabel(btn_next_.Get(), "create_next");
    SetLabel(btn_random_.Get(), "create_random");
    if (Node* panel = node()->Find("tf_intro_bg/tf_title"))
        if (auto* t = panel->GetComponent<Text>()) t->text = LocalizingManager::GetStr("create_name_hint");
    if (auto* f = Resolve<InputField>(input_)) {
        f->characterLimit = kNameLimit;
        if (Node* ph = input_.Get()->Find("placeholder"))
            if (auto* t = ph->GetComponent<Text>()) t->text = LocalizingManager::GetStr("create_name_hint");
    }
    if (auto* egg = Resolve<ClipPlayer>(egg_)) {
        egg->Play("start");
        connections_.emplace_back(egg->onFinish.Add([h = egg_](const std::string& label) {
            // Only the start clip leads into idle; when open ends, this handler does nothing.
            if (label != "start") return;
            if (auto* e = Resolve<ClipPlayer>(h)) e->Play("idle");
        }));
        // The egg's clip names the sound of each knock, crack and landing.
        connections_.emplace_back(egg->onEvent.Add([](const std::string&, const std::string& sound) {
            if (!sound.empty()) SoundManager::GetInstance().PlaySFX(sound, 0.8f, false, true);
        }));
    }
    RandomName();
    GameSceneManager::GetInstance().SetSceneName("create");
}

void SceneCreate::OnDisable() {
    connections_.clear();
}

void SceneCreate::RandomName() {
    const int k = Random::Range(1, kNameCount);
    if (auto* f = Resolve<InputField>(input_))
        f->SetText(LocalizingManager::GetStr("gamelogic_pet_name" + std::to_string(k)));
}

void SceneCreate::OnClickNext() {
    if (!isEnable) return;
    auto* field = Resolve<InputField>(input_);
    const std::string name = field ? field->text() : std::string();
    // Returns before the lock is set, so the player can still correct a blank name.
    if (IsBlank(name)) return;
    // Locked before the work below: a second press while the scene load is pending would otherwise
    // store the name and schedule the load again.
    isEnable = false;
    SetInteractable(false);
    CustomDataManager::GetInstance().SetPetName(name);
    Services::Prefs().SetString("firstName", name);
    Services::Prefs().Flush();
    if (!TutorialMarks::Get(kMarkNamed)) {
        TutorialMarks::Set(kMarkNamed);
        FirebaseAnalyticsManager::Log("intro-next");
    }
    if (auto* egg = Resolve<ClipPlayer>(egg_)) egg->Play("open");
    NodeTimers::After(handle(), 0.3, [] {
        SoundManager::GetInstance().PlaySFX("sound_chick", 2.0f, false, true, HapticManager::Level::Medium);
    });
    // Comes 0.7 after the chick sound at 0.3, with the screen still locked.
    NodeTimers::After(handle(), 1.0, [] { GameSceneManager::GetInstance().LoadScene("SceneGame"); });
}

}  // namespace wobble
