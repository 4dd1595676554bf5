/*
 * Splits the scenario's comma-separated app list once, at construction, into a set that
 * IsInstalled then searches by exact name.
 */
#include "platform/InstalledApps.h"

#include <sstream>

#include "platform/Log.h"
#include "platform/SimScenario.h"

namespace wobble {

DesktopInstalledApps::DesktopInstalledApps(const SimScenario& sim) {
    std::stringstream list(sim.Peek("device.installed", ""));
    for (std::string name; std::getline(list, name, ',');) {
        // Trims spaces; an empty or all-space name is dropped, so "a, ,b" yields two entries.
        const auto first = name.find_first_not_of(' '), last = name.find_last_not_of(' ');
        if (first != std::string::npos) installed_.insert(name.substr(first, last - first + 1));
    }
    if (!installed_.empty())
        Log::Info("device", "the scenario installs " + std::to_string(installed_.size()) + " other apps");
}

bool DesktopInstalledApps::IsInstalled(const std::string& package_name) {
    return installed_.count(package_name) > 0;
}

}  // namespace wobble
