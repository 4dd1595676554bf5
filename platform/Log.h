#pragma once
// wobble.log: one line per notable event or error. Never give it a secret.
#include <string>
#include <string_view>

namespace wobble {

enum class LogLevel { Info, Warn, Error };

namespace Log {
// Sends lines to this file as well as stderr; an empty path means stderr only.
void Open(const std::string& path);
void Close();
// Keeps stderr quiet (tests that provoke errors on purpose).
void SetQuiet(bool quiet);
void Write(LogLevel level, std::string_view area, std::string_view message);
inline void Info(std::string_view area, std::string_view message) {
    Write(LogLevel::Info, area, message);
}
inline void Warn(std::string_view area, std::string_view message) {
    Write(LogLevel::Warn, area, message);
}
inline void Error(std::string_view area, std::string_view message) {
    Write(LogLevel::Error, area, message);
}
}  // namespace Log

}  // namespace wobble
