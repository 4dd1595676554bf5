/*
 * Maps resource names to files under one assets folder, which is searched for on first use unless
 * SetDir has named it.
 */
#include "platform/Assets.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/DesktopWindow.h"

namespace wobble::Assets {

namespace {
std::string& Stored() {
    static std::string dir;
    return dir;
}
}  // namespace

const std::string& Dir() {
    // An empty name counts as not set, so the search runs again after SetDir with an empty name.
    if (Stored().empty()) Stored() = FindAssetsDir();
    return Stored();
}

void SetDir(const std::string& dir) {
    Stored() = dir;
}

std::string Resolve(const std::string& resource_path, const std::string& extension) {
    std::string rel = resource_path;
    for (char& ch : rel) {
        // Without a slash the loop runs to the end and the whole name is lower-cased.
        if (ch == '/') break;
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return Dir() + "/" + rel + extension;
}

std::string File(const std::string& relative) {
    return Dir() + "/" + relative;
}

bool ReadText(const std::string& absolute_path, std::string* out) {
    std::ifstream in(absolute_path, std::ios::binary);
    // On failure out keeps its old content.
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

}  // namespace wobble::Assets
