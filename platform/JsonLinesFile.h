#pragma once
// An append-only file of JSON objects, one a line, opened on the first write: how the desktop stand-ins
// record what they were asked (urls.jsonl, share.jsonl).
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace wobble {

class JsonLinesFile {
public:
    explicit JsonLinesFile(std::string path) : path_(std::move(path)) {}
    ~JsonLinesFile();
    JsonLinesFile(const JsonLinesFile&) = delete;
    JsonLinesFile& operator=(const JsonLinesFile&) = delete;

    // Writes one line and flushes it; invalid UTF-8 is replaced. False when the file cannot be opened.
    bool Append(const nlohmann::json& line);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

// A value as one line of JSON text, so odd characters cannot forge a log line.
std::string QuotedForLog(const std::string& text);

}  // namespace wobble
