#pragma once
// The rating prompt: after a fever that ran to its end, asks whether the player enjoys the game. "Yes"
// opens the game's store page and stops the prompt for good; "no" waits a day and offers the help desk.
#include <string>

namespace wobble {

class RateManager {
public:
    static constexpr const char* kRated = "RateManager.rated";
    static constexpr const char* kNever = "RateManager.never";
    static constexpr const char* kLater = "RateManager.later";
    static constexpr double kWait_ms = 86400000;  // one day

    static RateManager& GetInstance();
    // Nothing to prepare; called at start-up.
    static void Init();
    // Makes the fever round ask this prompt when it ends.
    static void InstallLinks();
    // Asks unless rated, never, or refused less than a day ago.
    void CustomEvent();
    void Show();
    void OnDidRate();
    void OnLater();
    void GotoRatingsNow();
    // The game's page in the store (a build setting).
    static std::string StorePageUrl();
};

}  // namespace wobble
