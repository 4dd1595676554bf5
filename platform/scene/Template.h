#pragma once
// Templates: JSON node trees under assets/prefabs/, loaded by resource path and instantiated.
//
// A node: {"name": "btn_ok", "pos": [x, y], "size": [w, h], "pivot": [px, py], "scale": [sx, sy],
//          "rot": degrees, "active": true, "stretch": false,
//          "components": [{"type": "Image", ...fields}, ...], "children": [ ...nodes ]}
// Every field is optional except "name". {"template": "Prefabs/UI/Coin", "name": ...} embeds another
// template (its own fields then override the embedded root's).
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/scene/Math2D.h"
#include "platform/scene/Node.h"

namespace wobble {

// Reads one component's fields and reports mistakes with the file and node path.
class TemplateFields {
public:
    TemplateFields(const nlohmann::json& fields, std::string where, std::vector<std::string>* errors);
    ~TemplateFields();  // reports fields nobody read

    bool Has(const char* key) const;
    float Float(const char* key, float fallback);
    int Int(const char* key, int fallback);
    bool Bool(const char* key, bool fallback);
    std::string String(const char* key, const std::string& fallback);
    Vec2 Vec(const char* key, Vec2 fallback);
    Color Colour(const char* key, Color fallback);
    // The raw value for loaders with structured fields; marks it read.
    const nlohmann::json* Raw(const char* key);
    void Error(const std::string& message);

private:
    const nlohmann::json& fields_;
    std::string where_;
    std::vector<std::string>* errors_;
    std::vector<std::string> read_{"type"};
};

using ComponentLoader = std::function<void(Node& node, TemplateFields& fields)>;

class Templates {
public:
    // Makes a component type usable in templates under this name.
    static void RegisterComponent(const std::string& type, ComponentLoader loader);
    // Loads and instantiates a template by resource path; nullptr (logged) when there is none or it is
    // not valid JSON. Mistakes inside (unknown component, bad field) are logged with file and node path
    // and the rest is still built.
    static std::unique_ptr<Node> Instantiate(const std::string& resource_path);
    static bool Exists(const std::string& resource_path);
    // Builds from JSON already in memory; errors are appended rather than logged.
    static std::unique_ptr<Node> Build(const nlohmann::json& root, const std::string& file,
                                       std::vector<std::string>* errors);
};

}  // namespace wobble
