/*
 * Turns JSON templates into node trees and fills in their components. Instantiate goes through
 * LoadEmbedded, which reads and parses a resource, and on to BuildNode, which recurses into
 * children and goes back to LoadEmbedded for embedded templates. Each valid component entry is
 * wrapped in a TemplateFields and handed to the loader registered for its type, so loaders must be
 * registered before a template is built. Mistakes collect in one error list while building carries
 * on where it can.
 */
#include "platform/scene/Template.h"

#include <algorithm>
#include <map>

#include "platform/Assets.h"
#include "platform/Log.h"

namespace wobble {

namespace {
// A function static, so the map exists even if a registration runs during static initialisation.
std::map<std::string, ComponentLoader>& Loaders() {
    static std::map<std::string, ComponentLoader> loaders;
    return loaders;
}
// Counts embeds, not tree levels: children pass depth on unchanged and only LoadEmbedded adds one.
// Without a limit, a template that embeds itself would recurse until the stack ran out.
constexpr int kMaxEmbedDepth = 16;

std::unique_ptr<Node> BuildNode(const nlohmann::json& j, const std::string& file,
                                const std::string& parent_path, std::vector<std::string>* errors, int depth);

// Leaves *out untouched on failure, which lets ApplyNodeFields keep the node's current value.
bool ReadVec(const nlohmann::json& j, Vec2* out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    *out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

void ApplyNodeFields(Node& n, const nlohmann::json& j, const std::string& where,
                     std::vector<std::string>* errors) {
    static const char* kKnown[] = {"name",   "pos",     "size",       "pivot",    "scale",   "rot",
                                   "active", "stretch", "components", "children", "template"};
    // Unknown keys are only reported; the known ones are still applied below.
    for (const auto& [key, value] : j.items()) {
        if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return key == k; }) ==
            std::end(kKnown)) {
            errors->push_back(where + ": unknown node field \"" + key + "\"");
        }
    }
    auto vec = [&](const char* key, Vec2* out) {
        // An absent key leaves the field alone, so an embedded root keeps what its own file set.
        if (!j.contains(key)) return;
        if (!ReadVec(j[key], out)) errors->push_back(where + ": \"" + key + "\" must be [x, y]");
    };
    vec("pos", &n.position);
    vec("size", &n.size);
    vec("pivot", &n.pivot);
    vec("scale", &n.scale);
    if (j.contains("rot")) {
        if (j["rot"].is_number())
            n.rotation = j["rot"].get<float>();
        else
            errors->push_back(where + ": \"rot\" must be a number");
    }
    if (j.contains("stretch")) n.stretch = j["stretch"].is_boolean() && j["stretch"].get<bool>();
    if (j.contains("active")) {
        // The node has no parent yet, so this normally just records the flag; notices come once
        // the tree joins an active parent.
        if (j["active"].is_boolean())
            n.SetActive(j["active"].get<bool>());
        else
            errors->push_back(where + ": \"active\" must be true or false");
    }
}

void AddComponents(Node& n, const nlohmann::json& j, const std::string& where,
                   std::vector<std::string>* errors) {
    if (!j.contains("components")) return;
    if (!j["components"].is_array()) {
        errors->push_back(where + ": \"components\" must be a list");
        return;
    }
    for (const auto& c : j["components"]) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            errors->push_back(where + ": a component needs a \"type\"");
            continue;
        }
        const std::string type = c["type"].get<std::string>();
        auto it = Loaders().find(type);
        if (it == Loaders().end()) {
            errors->push_back(where + ": unknown component \"" + type + "\"");
            continue;
        }
        // Lives for one pass of the loop: its destructor runs after the loader returns and reports
        // the fields the loader did not read.
        TemplateFields fields(c, where + " [" + type + "]", errors);
        it->second(n, fields);
    }
}

std::unique_ptr<Node> LoadEmbedded(const std::string& resource, const std::string& where,
                                   std::vector<std::string>* errors, int depth) {
    // Instantiate starts at 0, so depths 0 to 16 load and the 17th nested embed is refused.
    if (depth > kMaxEmbedDepth) {
        errors->push_back(where + ": templates embed each other too deeply");
        return nullptr;
    }
    const std::string file = Assets::Resolve(resource, ".json");
    std::string text;
    if (!Assets::ReadText(file, &text)) {
        errors->push_back(where + ": no template \"" + resource + "\"");
        return nullptr;
    }
    // The false turns exceptions off, so broken JSON comes back as a discarded value, which the
    // next test catches.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        errors->push_back(file + ": not a JSON object");
        return nullptr;
    }
    // The parent path starts empty, so mistakes inside are named from this file's own root and not
    // from the embedding node.
    return BuildNode(json, file, "", errors, depth + 1);
}

std::unique_ptr<Node> BuildNode(const nlohmann::json& j, const std::string& file,
                                const std::string& parent_path, std::vector<std::string>* errors, int depth) {
    if (!j.is_object()) {
        errors->push_back(file + ":" + parent_path + ": a node must be an object");
        return nullptr;
    }
    const std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    // A node "btn" under "panel" in ui.json is reported as "ui.json:panel/btn".
    const std::string path = parent_path.empty() ? name : parent_path + "/" + name;
    const std::string where = file + ":" + path;
    if (name.empty()) errors->push_back(where + ": a node needs a \"name\"");

    std::unique_ptr<Node> n;
    if (j.contains("template")) {
        if (j["template"].is_string())
            n = LoadEmbedded(j["template"].get<std::string>(), where, errors, depth);
        else
            errors->push_back(where + ": \"template\" must be a resource path");
    }
    // Also reached when the embed failed, so the node's own fields, children and components are
    // still built and checked.
    if (!n) n = std::make_unique<Node>();
    // Name and fields come after embedding so that they replace the embedded root's. Children and
    // components do not replace anything; they are added to those the embedded template brought.
    if (!name.empty()) n->SetName(name);
    ApplyNodeFields(*n, j, where, errors);
    // Children first, so a component's Awake finds the elements it looks up.
    if (j.contains("children")) {
        if (!j["children"].is_array()) {
            errors->push_back(where + ": \"children\" must be a list");
        } else {
            // Only an entry that is not an object comes back null, and it is left out.
            for (const auto& c : j["children"])
                if (auto child = BuildNode(c, file, path, errors, depth)) n->AddChild(std::move(child));
        }
    }
    AddComponents(*n, j, where, errors);
    return n;
}
}  // namespace

// The JSON is kept by reference, so it must outlive this object, including the destructor's walk
// over it.
TemplateFields::TemplateFields(const nlohmann::json& fields, std::string where,
                               std::vector<std::string>* errors)
    : fields_(fields), where_(std::move(where)), errors_(errors) {}

TemplateFields::~TemplateFields() {
    for (const auto& [key, value] : fields_.items())
        if (std::find(read_.begin(), read_.end(), key) == read_.end()) Error("unknown field \"" + key + "\"");
}

void TemplateFields::Error(const std::string& message) {
    if (errors_) errors_->push_back(where_ + ": " + message);
}

// Does not mark the key as read: a field only tested with Has is still reported as unknown.
bool TemplateFields::Has(const char* key) const {
    return fields_.contains(key);
}

const nlohmann::json* TemplateFields::Raw(const char* key) {
    // Marked before any type check, so a field of the wrong type gives one error and is not
    // reported again as unknown. Absent keys are listed too, without effect, since the destructor
    // walks only the fields present.
    read_.emplace_back(key);
    // On a const json, operator[] requires the key to exist, so contains must come first.
    return fields_.contains(key) ? &fields_[key] : nullptr;
}

// An absent key gives the fallback silently, a wrong type gives it with an error; the other typed
// readers do the same. Whole numbers are accepted here.
float TemplateFields::Float(const char* key, float fallback) {
    const auto* v = Raw(key);
    if (!v) return fallback;
    if (!v->is_number()) {
        Error(std::string("\"") + key + "\" must be a number");
        return fallback;
    }
    return v->get<float>();
}

int TemplateFields::Int(const char* key, int fallback) {
    const auto* v = Raw(key);
    if (!v) return fallback;
    // 3 passes, but 3.0 is held as floating point and is refused.
    if (!v->is_number_integer()) {
        Error(std::string("\"") + key + "\" must be a whole number");
        return fallback;
    }
    return v->get<int>();
}

bool TemplateFields::Bool(const char* key, bool fallback) {
    const auto* v = Raw(key);
    if (!v) return fallback;
    if (!v->is_boolean()) {
        Error(std::string("\"") + key + "\" must be true or false");
        return fallback;
    }
    return v->get<bool>();
}

std::string TemplateFields::String(const char* key, const std::string& fallback) {
    const auto* v = Raw(key);
    if (!v) return fallback;
    if (!v->is_string()) {
        Error(std::string("\"") + key + "\" must be text");
        return fallback;
    }
    return v->get<std::string>();
}

Vec2 TemplateFields::Vec(const char* key, Vec2 fallback) {
    const auto* v = Raw(key);
    if (!v) return fallback;
    Vec2 out;
    if (!ReadVec(*v, &out)) {
        Error(std::string("\"") + key + "\" must be [x, y]");
        return fallback;
    }
    return out;
}

Color TemplateFields::Colour(const char* key, Color fallback) {
    const auto* v = Raw(key);
    if (!v) return fallback;
    // The is_string test has to come first, because get<std::string> throws on other types.
    if (!v->is_string() || v->get<std::string>().empty() || v->get<std::string>()[0] != '#') {
        Error(std::string("\"") + key + "\" must be \"#RRGGBB\" or \"#RRGGBBAA\"");
        return fallback;
    }
    return Color::FromHex(v->get<std::string>().c_str());
}

// Registering a type again replaces its earlier loader.
void Templates::RegisterComponent(const std::string& type, ComponentLoader loader) {
    Loaders()[type] = std::move(loader);
}

// Reads the text without parsing it, so true does not promise that Instantiate will succeed.
bool Templates::Exists(const std::string& resource_path) {
    std::string text;
    return Assets::ReadText(Assets::Resolve(resource_path, ".json"), &text);
}

// Pass a real list: BuildNode writes to errors without a null check. The result is null only when
// root is not an object.
std::unique_ptr<Node> Templates::Build(const nlohmann::json& root, const std::string& file,
                                       std::vector<std::string>* errors) {
    return BuildNode(root, file, "", errors, 0);
}

std::unique_ptr<Node> Templates::Instantiate(const std::string& resource_path) {
    std::vector<std::string> errors;
    // The resource path doubles as the location in messages, since there is no node path yet.
    auto n = LoadEmbedded(resource_path, resource_path, &errors, 0);
    for (const auto& e : errors) Log::Error("template", e);
    return n;
}

}  // namespace wobble
