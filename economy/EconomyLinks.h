#pragma once
// What the economy asks of screens and services that live in other subsystems. Each owner fills in its
// entry once it exists; an empty entry means "not there" and the economy skips that step, as the game
// does when a screen element or manager is missing.
#include <functional>
#include <optional>
#include <string>

#include "missions/MissionTypes.h"
#include "platform/Event.h"

namespace wobble {

// The main screen's gold group: large grouped text, short suffixed text and the fraction text.
class GoldHud {
public:
    virtual ~GoldHud() = default;
    virtual void SetGoldVisible(bool visible) = 0;
    // Sets the large text and adapts its font size to the text length.
    virtual void SetLongGold(const std::string& text) = 0;
    virtual void SetShortGold(const std::string& text) = 0;
    virtual void SetGoldFraction(const std::string& text) = 0;
};

// The main screen's three production lines (0 quality per can, 1 ball per hit, 2 gold per second).
class ProductionHud {
public:
    virtual ~ProductionHud() = default;
    virtual void SetProductionLine(int family, bool visible, const std::string& text) = 0;
};

// The growing pile of cans beside the factory: one frame of its "default" clip per progress step.
class CanPile {
public:
    virtual ~CanPile() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual void ShowFrameStopped(int frame) = 0;
};

struct EconomyLinks {
    // Logical name of the current screen ("init", "title", "create", "game", "ending", ...).
    std::function<std::string()> current_scene_name;
    // Whether the doubled-earnings boost runs.
    std::function<bool()> boost_active;
    // The main screen's premium state; nullopt while there is no main screen.
    std::function<std::optional<bool>()> pet_premium;
    // Tutorial one-time marks.
    std::function<bool(int index)> tutorial_mark;
    std::function<void(int index)> set_tutorial_mark;
    // Mission and achievement counters.
    std::function<void(DailyQuestType type, int amount)> mission_add;
    std::function<void(AchievementMetric metric, double amount)> achievement_add;
    // Sounds: a one-shot at a volume factor, and the can-drop loop of a big payout.
    std::function<void(const std::string& id, float volume, bool vibrate)> play_sound;
    std::function<void()> play_candrop_loop;
    // The lock notice popup with its message.
    std::function<void(const std::string& message)> show_lock_notice;
    // A localised text by key.
    std::function<std::string(const std::string& key)> localize;
    // Moves the open upgrade list to the saved scroll position.
    std::function<void(float scroll_y)> apply_upgrade_scroll;
    GoldHud* gold_hud = nullptr;
    ProductionHud* production_hud = nullptr;
    // Raised by the full game reset after the store was wiped: every cache owner reloads.
    Event<> on_full_reset;
};

EconomyLinks& Links();

// Small wrappers so call sites stay short and each empty link is handled once.
namespace links {
std::string SceneName();
bool BoostActive();
std::optional<bool> PetPremium();
bool TutorialMark(int index);
void SetTutorialMark(int index);
void MissionAdd(DailyQuestType type, int amount);
void AchievementAdd(AchievementMetric metric, double amount);
void PlaySound(const std::string& id, float volume, bool vibrate);
void PlayCandropLoop();
void ShowLockNotice(const std::string& message);
std::string Localize(const std::string& key);
}  // namespace links

}  // namespace wobble
