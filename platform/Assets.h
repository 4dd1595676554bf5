#pragma once
// Where the shipped assets are, and how resource paths map to files.
#include <string>

namespace wobble {

namespace Assets {
// The assets folder (next to the build by default; tests may point it elsewhere).
const std::string& Dir();
void SetDir(const std::string& dir);
// "Prefabs/Popups/PopupAsk" + ".json" -> "<assets>/prefabs/Popups/PopupAsk.json": the first segment is
// lower-cased, the rest kept.
std::string Resolve(const std::string& resource_path, const std::string& extension);
// A path relative to the assets folder ("art/ui/panel.svg") made absolute.
std::string File(const std::string& relative);
bool ReadText(const std::string& absolute_path, std::string* out);
}  // namespace Assets

}  // namespace wobble
