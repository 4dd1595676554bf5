#pragma once
// The splash screen: starts the services in their fixed order, shows the progress bar with a tip until
// the opening ad is ready or ten seconds pass, then loads the title.
#include <string>

#include "platform/scene/Node.h"
#include "shell/SplashProgress.h"

namespace wobble {

class SceneSplash : public Component {
public:
    // Longest waits for services that may never answer; after them start-up goes on as if they failed.
    static constexpr float kAnalyticsWaitSec = 3.0f;
    static constexpr float kAdChainWaitSec = 5.0f;
    static constexpr float kMinInitSec = 1.0f;

    void Awake() override;
    void OnEnable() override;
    bool WantsUpdate() const override { return true; }
    void Update(float dt_sec) override;

    // Where start-up is, for tests and the log.
    enum class Step { Analytics, OneFrame, Services, Progress, Finish, Done };
    Step CurrentStep() const { return step_; }
    const SplashProgress& Progress() const { return progress_; }

private:
    void BeginProgress();
    void ShowProgress();

    Step step_ = Step::Analytics;
    float since_init_sec_ = 0;  // real time since the service initialisation began
    float step_wait_sec_ = 0;   // real time spent waiting in the current step
    bool analytics_done_ = false;
    bool chain_done_ = false;
    bool started_ = false;
    SplashProgress progress_;
};

void RegisterFirstLaunchScreens();

}  // namespace wobble
