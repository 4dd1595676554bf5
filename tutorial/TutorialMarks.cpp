#include "tutorial/TutorialMarks.h"

#include <array>
#include <string>

#include "economy/EconomyLinks.h"
#include "platform/Services.h"

namespace wobble {

namespace {
constexpr const char* kKey = "tutori_newMark";
struct Marks {
    bool loaded = false;
    std::array<bool, TutorialMarks::kCount> on{};
    // A full reset wipes the store under the loaded marks; the next write must not put them back.
    ScopedConnection on_reset;
};
Marks& M() {
    static Marks m;
    return m;
}

void Load() {
    Marks& m = M();
    if (!m.on_reset.Connected()) m.on_reset = Links().on_full_reset.Add([] { M().loaded = false; });
    if (m.loaded) return;
    m.loaded = true;
    m.on.fill(false);
    const std::string text = Services::Prefs().GetString(kKey, "");
    // As many marks as both the array and the text hold; a shorter text leaves the rest off.
    std::size_t i = 0, start = 0;
    while (!text.empty() && i < m.on.size() && start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        m.on[i++] = text.compare(start, end - start, "1") == 0;
        start = end + 1;
    }
}
}  // namespace

bool TutorialMarks::Get(int index) {
    if (index < 0 || index >= kCount) return false;
    Load();
    return M().on[index];
}

void TutorialMarks::Set(int index) {
    if (index < 0 || index >= kCount) return;
    Load();
    M().on[index] = true;
    std::string text;
    for (int i = 0; i < kCount; ++i) {
        if (i) text += ',';
        text += M().on[i] ? '1' : '0';
    }
    Services::Prefs().SetString(kKey, text);
    Services::Prefs().Flush();
}

void TutorialMarks::Unload() {
    M().loaded = false;
    M().on_reset.Disconnect();
}

void TutorialMarks::InstallLinks() {
    Links().tutorial_mark = [](int i) { return Get(i); };
    Links().set_tutorial_mark = [](int i) { Set(i); };
}

}  // namespace wobble
