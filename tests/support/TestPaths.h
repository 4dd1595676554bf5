#pragma once
#include <string>

namespace wobble::test {
// A new empty folder under the system temp folder, unique to this process and call.
std::string MakeTempDir(const std::string& label);
// The whole file as text; "" when it cannot be read.
std::string ReadFile(const std::string& path);
}  // namespace wobble::test
