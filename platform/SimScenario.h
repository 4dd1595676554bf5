#pragma once
// How the desktop stand-ins for phone services answer (--sim FILE): one JSON object whose leaves are
// queues of answers, named by their dotted path ("ads.rewarded.show", "share", "store.payment").
// A queue hands out its entries in order and then keeps repeating the last one; a scalar leaf is a
// queue of one. A name the file does not hold answers with the stand-in's own default.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wobble {

class SimScenario {
public:
    SimScenario() = default;
    // Reads a scenario file; false with a reason when it cannot be read or parsed.
    static bool Load(const std::string& path, SimScenario* out, std::string* why);
    // Parses scenario text; false with a reason on malformed JSON or a leaf that is not a string,
    // number, boolean or a flat list of them.
    static bool Parse(std::string_view json, SimScenario* out, std::string* why);

    // Whether a scenario file was given and read: without one a windowed game uses friendly
    // defaults and a headless run stays offline.
    bool Loaded() const { return loaded_; }
    bool Has(std::string_view name) const;
    // The next answer of a queue (the last one repeats), or fallback when the scenario has no such name.
    std::string Next(std::string_view name, std::string_view fallback);
    // The next answer without taking it.
    std::string Peek(std::string_view name, std::string_view fallback) const;
    // Every name the scenario holds, sorted; for logging what a run was told.
    std::vector<std::string> Names() const;

private:
    struct Queue {
        std::vector<std::string> answers;
        std::size_t next = 0;
    };
    std::map<std::string, Queue, std::less<>> queues_;
    bool loaded_ = false;
};

}  // namespace wobble
