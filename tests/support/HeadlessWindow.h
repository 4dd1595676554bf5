#pragma once
// A hidden window on SDL's dummy driver with the repo's assets, for tests that draw.
#include <memory>
#include <string>

#include "platform/DesktopWindow.h"

namespace wobble::test {

// nullptr with the reason in *error when SDL cannot start.
std::unique_ptr<DesktopWindow> OpenHeadlessWindow(std::string* error);

}  // namespace wobble::test
