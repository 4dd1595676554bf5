#pragma once
// Typed accessors over the saved flags, options, fever bookkeeping and the progress stage.
#include <string>

namespace wobble {

class GameData {
public:
    // Progress stage: 1 new game, 2 after the first tutorial phase, 4 once the story escape is bought,
    // 5 once its reward is paid. Anything absent or below 1 reads as 1.
    static int IsClear();
    static void SetIsClear(int stage);

    static float SaveScrollY();
    static void SetSaveScrollY(float y);

    // Start of the current fever cooldown on the game clock, in ms; 0 when absent or unreadable.
    static double TimeFever();
    static void SetTimeFever(double ms);
    static void SaveTimeFever();  // TimeFever = the game clock now
    static int FeverCount();
    static void SetFeverCount(int n);
    static int FeverDate();
    static void SetFeverDate(int day_of_month);

    static bool OptionMute();
    static void SetOptionMute(bool on);
    static bool OptionNotifi();
    static void SetOptionNotifi(bool on);
    static std::string OptionLocalizing();
    static void SetOptionLocalizing(const std::string& code);
    static void SaveOption();

    // One-shot marks "newMark_<i>": enabled while unused.
    static bool IsEnable(int index);
    static void SaveEnable(int index, bool used);

    // The game clock (server-synchronised), ms since 1970 UTC.
    static double GetTime();

    // Pays one produced can into the wallet and returns its value.
    static double SavaCan();

    // Flags of the escape sequence, kept in memory only.
    static bool IsDoubleEscape;
    static bool IsUserEscape;

    // Tutorial mark set by the first premium can.
    static constexpr int kMarkFirstPremium = 15;
};

}  // namespace wobble
