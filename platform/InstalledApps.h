#pragma once
// Whether another application is installed on the device (a phone's package manager). The desktop has
// none of the phone's apps; a --sim scenario can name some ("device.installed": "pkg.one,pkg.two").
#include <set>
#include <string>

namespace wobble {

class SimScenario;

class InstalledApps {
public:
    virtual ~InstalledApps() = default;
    // True when an app with this package name can be launched; any failure of the check answers false.
    virtual bool IsInstalled(const std::string& package_name) = 0;
};

// The desktop: the packages the scenario lists, else none.
class DesktopInstalledApps : public InstalledApps {
public:
    explicit DesktopInstalledApps(const SimScenario& sim);
    bool IsInstalled(const std::string& package_name) override;

private:
    std::set<std::string> installed_;
};

}  // namespace wobble
