/*
 * Runs start-up as a chain of steps, with Update handling one step per frame: analytics, local
 * services, the ad chain, the progress bar and finally the title. The service callbacks only set
 * flags, which Update reads on its next pass, and a time limit ends each of those two waits.
 * BeginProgress and ShowProgress draw the bar from the timing held in progress_. The code also
 * registers the first-launch components and scenes by name.
 */
#include "shell/SceneSplash.h"

#include "economy/TimeSync.h"
#include "monetisation/AdMobManager.h"
#include "monetisation/IAPManager.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/FirebaseAnalyticsManager.h"
#include "services/LocalizingManager.h"
#include "services/StartupServices.h"
#include "shell/GameSceneManager.h"

namespace wobble {

void SceneSplash::Awake() {
    Node& root = *node();
    if (Node* logo = root.Find("logo")) logo->SetActive(true);
    if (Node* progress = root.Find("progress")) progress->SetActive(false);
}

void SceneSplash::OnEnable() {
    // Enabling the node again must not restart the chain, so the steps and both clocks are set up
    // once per component.
    if (started_) return;
    started_ = true;
    step_ = Step::Analytics;
    since_init_sec_ = step_wait_sec_ = 0;
    LocalizingManager::Init();
    // Answers arrive on later frames; a handle keeps a late answer from touching a gone screen.
    FirebaseManager::GetInstance().InitializeFirebase([h = handle()] {
        if (Node* n = h.Get())
            if (auto* self = n->GetComponent<SceneSplash>()) self->analytics_done_ = true;
    });
}

void SceneSplash::Update(float) {
    // Waits are measured in real time, whatever the game's time scale does.
    const float dt = Services::Loop().UnscaledDeltaTime();
    since_init_sec_ += dt;
    step_wait_sec_ += dt;
    switch (step_) {
        case Step::Analytics:
            if (!analytics_done_ && step_wait_sec_ < kAnalyticsWaitSec) return;
            if (!analytics_done_)
                Log::Warn("splash", "analytics did not answer in time; starting without it");
            step_ = Step::OneFrame;
            return;
        case Step::OneFrame:
            GameSceneManager::GetInstance().SetSceneName("init");
            TimeSync::Init();
            RateManager::Init();
            IAPManager::Init();
            // The ad chain gets its own five seconds. Without this reset, a full three-second wait
            // for analytics would leave it only two.
            step_wait_sec_ = 0;
            AdMobManager::StartUp([h = handle()] {
                if (Node* n = h.Get())
                    if (auto* self = n->GetComponent<SceneSplash>()) self->chain_done_ = true;
            });
            step_ = Step::Services;
            return;
        case Step::Services:
            if (!chain_done_ && step_wait_sec_ < kAdChainWaitSec) return;
            if (!chain_done_) {
                Log::Warn("splash", "consent, tracking and ads did not answer in time; going on without ads");
                chain_done_ = true;
            }
            // This clock runs from OnEnable and so includes the analytics wait. If everything has
            // answered after 0.4 s, the logo stays about another 0.6 s; after a timeout the
            // minimum has long passed.
            if (since_init_sec_ < kMinInitSec) return;
            BeginProgress();
            step_ = Step::Progress;
            return;
        case Step::Progress:
            if (progress_.Running()) {
                progress_.Step(dt);
                progress_.ad_ready = AdMobManager::GetInstance().IsOpeningAdReady();
                ShowProgress();
                return;
            }
            // Running turns false once shown is within 0.1 of the timeout, so the bar may stop at
            // 9.95 of 10. Setting shown to the timeout brings BarScale to exactly full width.
            progress_.shown = progress_.timeout;
            ShowProgress();
            step_ = Step::Finish;  // the full bar stays one frame
            return;
        case Step::Finish:
            // The step moves on before the load is requested, so later updates of this screen
            // cannot request the title again.
            step_ = Step::Done;
            GameSceneManager::GetInstance().LoadScene("SceneTitle");
            return;
        case Step::Done:
            return;
    }
}

// Swaps the logo for the progress node, shows one random tip and resets the bar. If the progress
// node is absent it returns early, but progress_ still has its starting values, so Update keeps
// timing the bar and reaches the title anyway.
void SceneSplash::BeginProgress() {
    Node& root = *node();
    if (Node* logo = root.Find("logo")) logo->SetActive(false);
    Node* progress = root.Find("progress");
    if (!progress) return;
    progress->SetActive(true);
    // The child count is checked first because an empty list would give a random range ending at
    // -1.
    if (Node* tips = progress->Find("txt"); tips && tips->ChildCount() > 0) {
        const int pick = Random::Range(0, static_cast<int>(tips->ChildCount()) - 1);
        for (std::size_t i = 0; i < tips->ChildCount(); ++i) {
            Node* tip = tips->Child(i);
            tip->SetActive(static_cast<int>(i) == pick);
            // "tip_3" shows the text of "splash_tip_3".
            const std::string& name = tip->Name();
            // For "tip_12" the last non-digit is at index 3, so the text from index 4, "12",
            // completes the key. A name that ends in no digit leaves nothing after that index and
            // keeps its text. A name made only of digits gives npos, which wraps to 0 when 1 is
            // added, so the whole name is used.
            const auto digits = name.find_last_not_of("0123456789");
            if (auto* t = tip->GetComponent<Text>(); t && digits + 1 < name.size())
                t->text = LocalizingManager::GetStr("splash_tip_" + name.substr(digits + 1));
        }
    }
    progress_ = SplashProgress{};
    // Read here as well as in Update, so that the first Step already knows about an ad that loaded
    // during the earlier steps.
    progress_.ad_ready = AdMobManager::GetInstance().IsOpeningAdReady();
    ShowProgress();
}

void SceneSplash::ShowProgress() {
    Node& root = *node();
    // The mask starts at 0.3 of its width, not at zero: shown values of 0, 5 and 10 out of 10 give
    // 0.3, 0.65 and 1.
    if (Node* mask = root.Find("progress/bar/maskgroup/mask")) mask->scale.x = progress_.BarScale();
    if (Node* bar = root.Find("progress/bar/maskgroup/img_bar")) {
        if (auto* img = bar->GetComponent<Image>()) {
            // Hue also starts at 0.5 and goes once round the colour circle, so the fixed value for
            // the finished bar matches where the circle closes.
            const float hue = step_ == Step::Finish || !progress_.Running() ? 0.5f : progress_.Hue();
            HsvToRgb(hue, 0.7f, 0.7f, &img->color.r, &img->color.g, &img->color.b);
        }
    }
    // The bar picture may also sit inside the mask.
    if (Node* bar = root.Find("progress/bar/maskgroup/mask/img_bar")) {
        if (auto* img = bar->GetComponent<Image>()) {
            const float hue = !progress_.Running() ? 0.5f : progress_.Hue();
            HsvToRgb(hue, 0.7f, 0.7f, &img->color.r, &img->color.g, &img->color.b);
        }
    }
}

}  // namespace wobble

#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "shell/SceneCreate.h"
#include "shell/SceneTitle.h"

namespace wobble {

// Ties component names used in templates to the code that adds them. The template fields are
// ignored, so each component starts from its in-class defaults.
void RegisterFirstLaunchScreens() {
    Templates::RegisterComponent("SceneSplash",
                                 [](Node& n, TemplateFields&) { n.AddComponent<SceneSplash>(); });
    Templates::RegisterComponent("SceneTitle",
                                 [](Node& n, TemplateFields&) { n.AddComponent<SceneTitle>(); });
    Templates::RegisterComponent("SceneCreate",
                                 [](Node& n, TemplateFields&) { n.AddComponent<SceneCreate>(); });
    Templates::RegisterComponent("UITitleEye",
                                 [](Node& n, TemplateFields&) { n.AddComponent<UITitleEye>(); });
    // Scenes by their own names, and short names for --scene.
    const std::pair<const char*, const char*> scenes[] = {
        {"SceneSplash", "splash"}, {"SceneTitle", "title"}, {"SceneCreate", "create"}};
    for (const auto& [scene, alias] : scenes) {
        // Adding 5 skips the word "Scene", so "SceneSplash" loads "Prefabs/Scenes/Splash". Every
        // name in the table must therefore begin with that word.
        const std::string resource = std::string("Prefabs/Scenes/") + (scene + 5);
        // The lambda keeps its own copy of the path, since the loop's string is gone by the time a
        // scene is built.
        auto factory = [resource] { return Templates::Instantiate(resource); };
        World::Get().RegisterScene(scene, factory);
        World::Get().RegisterScene(alias, factory);
    }
}

}  // namespace wobble
