/*
 * Writes each JSON value as one line, since dump without indentation escapes line breaks inside
 * strings.
 */
#include "platform/JsonLinesFile.h"

namespace wobble {

JsonLinesFile::~JsonLinesFile() {
    if (file_) std::fclose(file_);
}

bool JsonLinesFile::Append(const nlohmann::json& line) {
    // A failed open leaves file_ null, so the next call tries again.
    if (!file_) file_ = std::fopen(path_.c_str(), "a");
    if (!file_) return false;
    std::fputs(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
    return true;
}

std::string QuotedForLog(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace wobble
