#pragma once
// The one-time congratulations when the gold first reaches 100, 1,000, ... 10,000,000 after the
// tutorial: each offers a bonus (gold, five falling gold items, a key) for "yes"; prompts are at least
// 10 s apart. Also the help-desk question.
#include <array>
#include <string>

namespace wobble {

class AskBonusManager {
public:
    enum class Reward { Gold, Rain, Key };
    struct Row {
        int mark;     // one-time mark ("newMark_" + mark)
        double need;  // gold needed
        const char* key;
        Reward reward;
        const char* argument;  // nullptr: the gold bonus in money format
    };
    static const std::array<Row, 6> kRows;
    static constexpr const char* kTimeKey = "time_msg";
    static constexpr double kSpacing_ms = 10000;
    static constexpr double kHelpDeskNeed = 1234;
    static constexpr int kRainItems = 5;
    static constexpr double kRainInterval_sec = 0.5;

    // Checks the prompts now; true when one was shown.
    static bool UpdateMsgTutori();
    // The same check after delay_ms.
    static void UpdateMsgTutoriDelay(double delay_ms);
    // Asks whether to open the help desk; yes opens the support page in the browser.
    static void AskHelpDesk();
    // The localised text of key with every "[[0]]" and then every "{0}" replaced by arg.
    static std::string FormatMsg(const std::string& key, const std::string& arg);

    // 10 x max(the first gold-per-second level, the current total per second).
    static double GoldBonus();
    // The prompt timer: true (and now stored) when the last prompt is at least 10 s ago.
    static bool TimerAllows(double now_ms);
    // The support page the help desk opens.
    static std::string SupportUrl();

private:
    static void Pay(Reward reward, double gold);
};

}  // namespace wobble
