/*
 * Opens a headless window whose assets come from the source tree path fixed at build time.
 */
#include "tests/support/HeadlessWindow.h"

namespace wobble::test {

std::unique_ptr<DesktopWindow> OpenHeadlessWindow(std::string* error) {
    WindowOptions options;
    options.headless = true;
    options.assets_dir = std::string(WOBBLE_SOURCE_DIR) + "/assets";
    return DesktopWindow::Open(options, error);
}

}  // namespace wobble::test
