#pragma once
// Starts the game's services in order and, until the screens exist, shows a readout of the economy.
#include <string>
#include <vector>

namespace wobble {

class Boot {
public:
    void Start();
    void Stop();
    std::vector<std::string> DebugLines() const;
};

}  // namespace wobble
