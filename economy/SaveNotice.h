#pragma once
// Tells the player once, on screen, that this run's progress will not be kept because the save cannot
// be written (the log says why).
namespace wobble {

class SaveNotice {
public:
    // Watches the frames until the store reports a problem and a screen that can show the notice is
    // up (title or game), shows it there once and stops; stops at once when the save is fine.
    static void Install();
    static void Uninstall();

    static constexpr const char* kTextKey = "save_not_kept";
};

}  // namespace wobble
