#pragma once
// Leaving the application on the player's request (the exit dialog's yes). A phone ends the activity;
// the desktop ends its frame loop after the current frame.
namespace wobble {

class AppQuit {
public:
    virtual ~AppQuit() = default;
    // Asks the platform to end the application; it returns at once, the end comes after the frame.
    virtual void Quit() = 0;
};

// Desktop: the frame loop asks Requested() before each frame and stops once it is true.
class DesktopQuit : public AppQuit {
public:
    void Quit() override;
    bool Requested() const { return requested_; }

private:
    bool requested_ = false;
};

}  // namespace wobble
