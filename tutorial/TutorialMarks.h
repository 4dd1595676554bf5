#pragma once
// The tutorial's 61 one-time marks ("tutori_newMark": "1"/"0" joined by ","), which lessons and other
// screens read and set.
namespace wobble {

class TutorialMarks {
public:
    static constexpr int kCount = 61;
    static bool Get(int index);
    // Sets the mark and saves all of them at once.
    static void Set(int index);
    // Forgets what was loaded (a full reset, or tests).
    static void Unload();
    // Fills the economy's tutorial-mark links.
    static void InstallLinks();
};

}  // namespace wobble
