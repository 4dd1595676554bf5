/*
 * Forwards economy calls to callbacks held in one shared EconomyLinks object. Each wrapper tests
 * its callback first, so an unset link gives a neutral result or does nothing. The callback is
 * looked up on every call, so a replaced link takes effect at the next one.
 */
#include "economy/EconomyLinks.h"

namespace wobble {

// Built on first use and returned by reference, so changes made through it reach every wrapper
// below.
EconomyLinks& Links() {
    static EconomyLinks links;
    return links;
}

namespace links {
std::string SceneName() {
    return Links().current_scene_name ? Links().current_scene_name() : std::string();
}
bool BoostActive() {
    return Links().boost_active && Links().boost_active();
}
// An unset link gives nullopt, which callers can tell apart from a definite false.
std::optional<bool> PetPremium() {
    return Links().pet_premium ? Links().pet_premium() : std::nullopt;
}
bool TutorialMark(int index) {
    return Links().tutorial_mark && Links().tutorial_mark(index);
}
void SetTutorialMark(int index) {
    if (Links().set_tutorial_mark) Links().set_tutorial_mark(index);
}
void MissionAdd(DailyQuestType type, int amount) {
    if (Links().mission_add) Links().mission_add(type, amount);
}
void AchievementAdd(AchievementMetric metric, double amount) {
    if (Links().achievement_add) Links().achievement_add(metric, amount);
}
void PlaySound(const std::string& id, float volume, bool vibrate) {
    if (Links().play_sound) Links().play_sound(id, volume, vibrate);
}
void PlayCandropLoop() {
    if (Links().play_candrop_loop) Links().play_candrop_loop();
}
void ShowLockNotice(const std::string& message) {
    if (Links().show_lock_notice) Links().show_lock_notice(message);
}
// Without a link the key itself comes back, not an empty string.
std::string Localize(const std::string& key) {
    return Links().localize ? Links().localize(key) : key;
}
}  // namespace links

}  // namespace wobble
