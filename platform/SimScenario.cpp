/*
 * Turns a JSON scenario into named queues of text answers and hands them out one at a time. Parse
 * flattens nested objects into dotted names and fills a local result, which replaces the caller's
 * scenario only on success; Load feeds it the text of a file. Afterwards Next moves a queue
 * forward, while Has, Peek and Names leave it as it is. No queue is stored empty, so Next and Peek
 * can index the answers without a check.
 */
#include "platform/SimScenario.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Log.h"

namespace wobble {

namespace {

bool LeafText(const nlohmann::json& v, std::string* out) {
    if (v.is_string()) {
        *out = v.get<std::string>();
    } else if (v.is_boolean()) {
        *out = v.get<bool>() ? "true" : "false";
    } else if (v.is_number_integer()) {
        *out = std::to_string(v.get<long long>());
    } else if (v.is_number()) {
        // The stream's default format keeps fractions short: 0.3 becomes "0.3" and 2.0 becomes
        // "2", where std::to_string would write "0.300000".
        std::ostringstream s;
        s << v.get<double>();
        *out = s.str();
    } else {
        // Null, objects and nested lists end here, which makes Parse refuse the whole scenario.
        return false;
    }
    return true;
}

}  // namespace

bool SimScenario::Parse(std::string_view json, SimScenario* out, std::string* why) {
    const auto root = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        if (why) *why = "a scenario is one JSON object";
        return false;
    }
    SimScenario result;
    // Walks the objects; everything else is a leaf.
    std::vector<std::pair<std::string, const nlohmann::json*>> todo{{"", &root}};
    while (!todo.empty()) {
        // Copied out before the pop, because the entry dies with it and the loop below adds to the
        // same vector. The node pointers stay valid as long as root does.
        auto [prefix, node] = todo.back();
        todo.pop_back();
        for (auto it = node->begin(); it != node->end(); ++it) {
            // {"ads": {"rewarded": {"show": ["skip", "ok"]}}} becomes "ads.rewarded.show" with two
            // answers.
            const std::string name = prefix.empty() ? it.key() : prefix + "." + it.key();
            if (it->is_object()) {
                todo.emplace_back(name, &*it);
                continue;
            }
            Queue q;
            std::string text;
            if (it->is_array()) {
                for (const auto& entry : *it) {
                    if (!LeafText(entry, &text)) {
                        if (why) *why = "\"" + name + "\" holds an entry that is not a plain value";
                        return false;
                    }
                    q.answers.push_back(text);
                }
                if (q.answers.empty()) {
                    if (why) *why = "\"" + name + "\" is an empty list";
                    return false;
                }
            } else if (LeafText(*it, &text)) {
                q.answers.push_back(text);
            } else {
                if (why) *why = "\"" + name + "\" is neither a value nor a list of values";
                return false;
            }
            // A name reached twice, once as a dotted key and once through nesting, keeps the queue
            // stored last.
            result.queues_[name] = std::move(q);
        }
    }
    result.loaded_ = true;
    *out = std::move(result);
    return true;
}

bool SimScenario::Load(const std::string& path, SimScenario* out, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why) *why = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), out, why)) return false;
    std::string names;
    for (const auto& n : out->Names()) names += (names.empty() ? "" : ", ") + n;
    Log::Info("sim", "scenario " + path + " answers " + (names.empty() ? "nothing" : names));
    return true;
}

bool SimScenario::Has(std::string_view name) const { return queues_.find(name) != queues_.end(); }

std::string SimScenario::Next(std::string_view name, std::string_view fallback) {
    auto it = queues_.find(name);
    if (it == queues_.end()) return std::string(fallback);
    Queue& q = it->second;
    const std::string& answer = q.answers[q.next];
    // The index stops at the last entry: "skip", "ok" answers skip, ok, ok and so on.
    if (q.next + 1 < q.answers.size()) ++q.next;
    return answer;
}

std::string SimScenario::Peek(std::string_view name, std::string_view fallback) const {
    auto it = queues_.find(name);
    if (it == queues_.end()) return std::string(fallback);
    return it->second.answers[it->second.next];
}

std::vector<std::string> SimScenario::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, q] : queues_) names.push_back(name);
    return names;
}

}  // namespace wobble
