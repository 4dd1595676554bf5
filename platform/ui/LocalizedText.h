#pragma once
// A template Text with a "key": its text is that key's entry of the localisation table, filled when the
// node is enabled and again whenever the language changes. Without a lookup the template's text stays.
#include <string>

#include "platform/scene/Node.h"

namespace wobble {

class LocalizedText : public Component {
public:
    using Lookup = std::string (*)(const std::string& key);
    // Set by the game's localisation; a plain pointer so it can be set during static start-up.
    static Lookup lookup;

    std::string key;

    void OnEnable() override { Refresh(); }
    void Refresh();
    // Refills every keyed text in the world (after a language change).
    static void RefreshAll();
};

}  // namespace wobble
