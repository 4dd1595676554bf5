/*
 * Reads keyframe clips from JSON and computes a track's value at any frame. Clips::Load answers
 * from a shared cache or reads the asset and hands it to Parse, whose Read helpers share the frame
 * limit, the highest frame seen and one list of problems. A faulty entry is reported and either
 * dropped or kept with a default, while the rest of the clip survives; only text that is not a
 * JSON object yields no clip. Sampling depends on what reading guarantees: each track has at least
 * one key, sorted by frame, with no frame used twice.
 */
#include "platform/anim/Clip.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/Assets.h"
#include "platform/Log.h"

namespace wobble {

namespace {

using nlohmann::json;

struct PropertyName {
    const char* name;
    ClipProperty property;
};
// Serves both directions: ReadTrack looks up the property by its text, ClipPropertyName goes back
// to the text, and PropertyList quotes the names in messages. A property without a row here cannot
// be used in a clip file.
constexpr PropertyName kProperties[] = {
    {"pos.x", ClipProperty::PosX},     {"pos.y", ClipProperty::PosY},
    {"scale.x", ClipProperty::ScaleX}, {"scale.y", ClipProperty::ScaleY},
    {"rot", ClipProperty::Rotation},   {"color", ClipProperty::Color},
    {"alpha", ClipProperty::Alpha},    {"group_alpha", ClipProperty::GroupAlpha},
    {"sprite", ClipProperty::Sprite},  {"active", ClipProperty::Active},
};

// Collects mistakes with the clip's source in front.
struct Problems {
    // A reference, so the source string has to outlive this object; Parse creates it for the
    // length of one call.
    const std::string& source;
    std::vector<std::string>* out;
    void Add(const std::string& where, const std::string& what) const {
        // With no list to fill, reading makes the same decisions and just reports nothing.
        if (out) out->push_back(source + ": " + where + ": " + what);
    }
};

// Reports every field of an object that is not in `known`.
void CheckFields(const json& j, std::initializer_list<const char*> known, const std::string& where,
                 const Problems& problems) {
    // An unknown field is only reported; the object that holds it is still read.
    for (const auto& [key, value] : j.items()) {
        const bool ok = std::any_of(known.begin(), known.end(), [&](const char* k) { return key == k; });
        if (!ok) problems.Add(where, "unknown field \"" + key + "\"");
    }
}

// "stepped", or any ease name of the tween library ("linear", "in_out_quad", "out_back"...).
bool ReadEase(const json& j, Ease* ease, bool* stepped) {
    // On failure neither output changes, so the caller keeps the ease it already had.
    if (!j.is_string()) return false;
    const std::string s = j.get<std::string>();
    if (s == "stepped") {
        *stepped = true;
        return true;
    }
    // A named ease also clears the stepped flag, which lets a key interpolate again inside a track
    // whose default is stepped.
    const std::optional<Ease> e = ParseEase(s);
    if (!e) return false;
    *ease = *e;
    *stepped = false;
    return true;
}

constexpr const char* kEaseHelp =
    "an ease name (linear, in_quad, out_quad, in_out_quad, out_back, ...) or stepped";

std::string PropertyList() {
    std::string s;
    for (const auto& p : kProperties) s += (s.empty() ? "" : ", ") + std::string(p.name);
    return s;
}

bool IsHexColour(const std::string& s) {
    // Six or eight digits after the "#". Testing the length first also guarantees that s[0]
    // exists.
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    // The cast matters because isxdigit is undefined for negative char values, which bytes above
    // 0x7F can be.
    return std::all_of(s.begin() + 1, s.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// "12..20" or "12" -> [12, 20] / [12, 12].
bool ReadRange(const std::string& text, int* start, int* end) {
    // Without "..", find gives npos and substr takes the whole text, so a single number becomes
    // both start and end.
    const auto dots = text.find("..");
    char* rest = nullptr;
    const std::string first = text.substr(0, dots);
    const long a = std::strtol(first.c_str(), &rest, 10);
    if (rest == first.c_str() || *rest != '\0') return false;
    long b = a;
    if (dots != std::string::npos) {
        const std::string second = text.substr(dots + 2);
        b = std::strtol(second.c_str(), &rest, 10);
        // No digits at all, or anything left after them, fails: "12..20..30" leaves "20..30" as
        // the second part, and strtol stops at its first dot.
        if (rest == second.c_str() || *rest != '\0') return false;
    }
    // Checked while still long, before narrowing to int. The order of the two is not checked here:
    // "20..12" passes and ReadLabels refuses it.
    if (a < 0 || b < 0 || a > INT_MAX || b > INT_MAX) return false;
    *start = static_cast<int>(a);
    *end = static_cast<int>(b);
    return true;
}

// Frames must lie in 1..limit; limit is INT_MAX while the clip's length is unknown.
bool FrameInRange(int frame, int limit) {
    return frame >= 1 && frame <= limit;
}

std::string RangeText(int limit) {
    return limit == INT_MAX ? std::string("1 or more") : "1.." + std::to_string(limit);
}

// A label with bad frames is dropped, while one with a bad "loop" stays with the default. max_seen
// is raised only after the checks that can drop a label, so a refused label never lengthens the
// clip.
void ReadLabels(const json& j, int limit, int* max_seen, Clip* clip, const Problems& problems) {
    if (!j.is_object()) {
        problems.Add("labels", "must be an object of name: {\"frames\": \"start..end\", \"loop\": true}");
        return;
    }
    for (const auto& [name, body] : j.items()) {
        const std::string where = "label \"" + name + "\"";
        if (!body.is_object()) {
            problems.Add(where, "must be {\"frames\": \"start..end\", \"loop\": true|false}");
            continue;
        }
        CheckFields(body, {"frames", "loop"}, where, problems);
        ClipLabel label;
        label.name = name;
        // The tests run in this order because operator[] on a const json needs an existing key,
        // and get throws on the wrong type.
        if (!body.contains("frames") || !body["frames"].is_string() ||
            !ReadRange(body["frames"].get<std::string>(), &label.start_frame, &label.end_frame)) {
            problems.Add(where, "\"frames\" must be \"start..end\"");
            continue;
        }
        if (!FrameInRange(label.start_frame, limit) || !FrameInRange(label.end_frame, limit) ||
            label.start_frame > label.end_frame) {
            problems.Add(where, "frames " + body["frames"].get<std::string>() +
                                    " are not an ascending range in " + RangeText(limit));
            continue;
        }
        if (body.contains("loop")) {
            if (body["loop"].is_boolean())
                label.loop = body["loop"].get<bool>();
            else
                problems.Add(where, "\"loop\" must be true or false");
        }
        *max_seen = std::max(*max_seen, label.end_frame);
        clip->labels.push_back(std::move(label));
    }
    // A json object iterates by key, so labels that start on the same frame stay in name order.
    std::stable_sort(clip->labels.begin(), clip->labels.end(),
                     [](const ClipLabel& a, const ClipLabel& b) { return a.start_frame < b.start_frame; });
}

// Reads one key's value for the track's property; false (reported) when it has the wrong kind.
bool ReadValue(const json& v, ClipProperty property, ClipKey* key, const std::string& where,
               const Problems& problems) {
    // The property decides which field of the key gets the value: color, sprite or number. The
    // other fields keep their defaults.
    switch (property) {
        case ClipProperty::Color:
            if (!v.is_string() || !IsHexColour(v.get<std::string>())) {
                problems.Add(where, "\"value\" must be \"#RRGGBB\" or \"#RRGGBBAA\"");
                return false;
            }
            key->color = Color::FromHex(v.get<std::string>().c_str());
            return true;
        case ClipProperty::Sprite:
            if (!v.is_string()) {
                problems.Add(where, "\"value\" must be a sprite path (text)");
                return false;
            }
            key->sprite = v.get<std::string>();
            return true;
        case ClipProperty::Active:
            if (!v.is_boolean()) {
                problems.Add(where, "\"value\" must be true or false");
                return false;
            }
            // Stored as a number so that NumberAt can answer for this property too.
            key->number = v.get<bool>() ? 1.0f : 0.0f;
            return true;
        default:
            if (!v.is_number()) {
                problems.Add(where, "\"value\" must be a number");
                return false;
            }
            key->number = v.get<float>();
            return true;
    }
}

void ReadTrack(const json& t, std::size_t index, int limit, int* max_seen, Clip* clip,
               const Problems& problems) {
    // Counted from 1 for the reader of the message; target and property are added once they are
    // known.
    std::string where = "track " + std::to_string(index + 1);
    if (!t.is_object()) {
        problems.Add(where, "must be an object");
        return;
    }
    ClipTrack track;
    if (t.contains("target")) {
        // A target of the wrong type is reported, but the track goes on with the default target.
        if (t["target"].is_string())
            track.target = t["target"].get<std::string>();
        else
            problems.Add(where, "\"target\" must be a node path");
    }
    // A property that is not text becomes empty here, so the message below says that one is needed
    // instead of calling it unknown.
    const std::string prop =
        t.contains("property") && t["property"].is_string() ? t["property"].get<std::string>() : "";
    where += " (\"" + track.target + "\" " + (prop.empty() ? "?" : prop) + ")";
    CheckFields(t, {"target", "property", "ease", "keys"}, where, problems);

    const auto* found = std::find_if(std::begin(kProperties), std::end(kProperties),
                                     [&](const PropertyName& p) { return prop == p.name; });
    if (found == std::end(kProperties)) {
        problems.Add(where, (prop.empty() ? std::string("needs a \"property\"")
                                          : "unknown property \"" + prop + "\"") +
                                "; one of " + PropertyList());
        return;
    }
    track.property = found->property;

    // A template for the track's keys: each starts as a copy and replaces the ease only if it
    // names its own. With "stepped" on a pos.x track and "linear" on its key at frame 10, the
    // value jumps at the other keys but glides from frame 10 to the next one.
    ClipKey defaults;
    if (t.contains("ease") && !ReadEase(t["ease"], &defaults.ease, &defaults.stepped))
        problems.Add(where, std::string("\"ease\" must be ") + kEaseHelp);

    if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty()) {
        problems.Add(where, "needs \"keys\": [{\"frame\": 1, \"value\": ...}, ...]");
        return;
    }
    for (std::size_t i = 0; i < t["keys"].size(); ++i) {
        const json& k = t["keys"][i];
        const std::string key_where = where + " key " + std::to_string(i + 1);
        if (!k.is_object()) {
            problems.Add(key_where, "must be {\"frame\": n, \"value\": v}");
            continue;
        }
        CheckFields(k, {"frame", "value", "ease"}, key_where, problems);
        ClipKey key = defaults;
        // A frame written as 5.0 is refused, since JSON holds it as a floating-point number.
        if (!k.contains("frame") || !k["frame"].is_number_integer() ||
            !FrameInRange(k["frame"].get<int>(), limit)) {
            problems.Add(key_where, "\"frame\" must be a whole number in " + RangeText(limit));
            continue;
        }
        key.frame = k["frame"].get<int>();
        if (!k.contains("value")) {
            problems.Add(key_where, "needs a \"value\"");
            continue;
        }
        if (!ReadValue(k["value"], track.property, &key, key_where, problems)) continue;
        // A bad ease does not cost the key its place; it keeps the track's ease.
        if (k.contains("ease") && !ReadEase(k["ease"], &key.ease, &key.stepped))
            problems.Add(key_where, std::string("\"ease\" must be ") + kEaseHelp);
        // The first key listed for a frame wins. Segment divides by the distance between
        // neighbouring keys, so two on one frame would make that distance zero.
        const bool duplicate = std::any_of(track.keys.begin(), track.keys.end(),
                                           [&](const ClipKey& other) { return other.frame == key.frame; });
        if (duplicate) {
            problems.Add(key_where, "frame " + std::to_string(key.frame) + " already has a key");
            continue;
        }
        *max_seen = std::max(*max_seen, key.frame);
        track.keys.push_back(std::move(key));
    }
    // NumberAt and ColorAt read keys[0] without a test, so a track with no keys must not enter the
    // clip.
    if (track.keys.empty()) return;  // every key was reported above
    // The file may list keys in any order, but the binary search in KeyIndexAt needs them
    // ascending.
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const ClipKey& a, const ClipKey& b) { return a.frame < b.frame; });
    clip->tracks.push_back(std::move(track));
}

void ReadEvents(const json& j, int limit, int* max_seen, Clip* clip, const Problems& problems) {
    if (!j.is_array()) {
        problems.Add("events", "must be a list of {\"frame\": n, \"name\": \"...\"}");
        return;
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        const json& e = j[i];
        const std::string where = "event " + std::to_string(i + 1);
        if (!e.is_object()) {
            problems.Add(where, "must be {\"frame\": n, \"name\": \"...\"}");
            continue;
        }
        CheckFields(e, {"frame", "name", "arg"}, where, problems);
        ClipEvent ev;
        // Read before the frame so that the messages further down can quote the name.
        if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty()) {
            problems.Add(where, "needs a \"name\"");
            continue;
        }
        ev.name = e["name"].get<std::string>();
        if (!e.contains("frame") || !e["frame"].is_number_integer() ||
            !FrameInRange(e["frame"].get<int>(), limit)) {
            problems.Add(where + " (\"" + ev.name + "\")",
                         "\"frame\" must be a whole number in " + RangeText(limit));
            continue;
        }
        ev.frame = e["frame"].get<int>();
        // An argument that is not text is reported and left at its default; the event itself
        // stays.
        if (e.contains("arg")) {
            if (e["arg"].is_string())
                ev.arg = e["arg"].get<std::string>();
            else
                problems.Add(where + " (\"" + ev.name + "\")", "\"arg\" must be text");
        }
        *max_seen = std::max(*max_seen, ev.frame);
        clip->events.push_back(std::move(ev));
    }
    // Several events may share a frame, and the stable sort keeps those in the order of the file.
    std::stable_sort(clip->events.begin(), clip->events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.frame < b.frame; });
}

struct Cache {
    // A null pointer records a path that could not be loaded, so it is read and logged once, not
    // on every request.
    std::map<std::string, std::shared_ptr<const Clip>, std::less<>> clips;
};
Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

const char* ClipPropertyName(ClipProperty property) {
    for (const auto& p : kProperties)
        if (p.property == property) return p.name;
    return "?";
}

std::size_t ClipTrack::KeyIndexAt(float frame) const {
    const auto it = std::upper_bound(keys.begin(), keys.end(), frame, [](float f, const ClipKey& k) {
        return f < static_cast<float>(k.frame);
    });
    // Steps back from the first key after the frame. With keys at 1, 10 and 20, frame 10 gives
    // index 1 and frame 25 gives index 2; frame 0.5 lies before them all and gives 0.
    return it == keys.begin() ? 0 : static_cast<std::size_t>(it - keys.begin()) - 1;
}

namespace {
// The segment around `frame`: its first key and eased progress, or (last key, 0) outside all segments.
std::pair<std::size_t, float> Segment(const ClipTrack& t, float frame) {
    const std::size_t i = t.KeyIndexAt(frame);
    // Before the first key, exactly on a key or after the last one, the key's own value holds.
    // This test also ensures that keys[i + 1] exists below.
    if (i + 1 >= t.keys.size() || frame <= static_cast<float>(t.keys[i].frame)) return {i, 0.0f};
    const ClipKey& a = t.keys[i];
    const ClipKey& b = t.keys[i + 1];
    // Between keys at 10 and 20, frame 15 gives 0.5. Frames within a track are distinct and
    // ascending, so the divisor is at least 1.
    const float u = (frame - static_cast<float>(a.frame)) / static_cast<float>(b.frame - a.frame);
    // Progress 0 holds the first key's value until the next key is reached.
    if (t.Stepped() || a.stepped) return {i, 0.0f};
    return {i, Evaluate(a.ease, u)};
}
}  // namespace

float ClipTrack::NumberAt(float frame) const {
    const auto [i, k] = Segment(*this, frame);
    // Has to return before keys[i + 1] is touched, because after the last key there is none.
    if (k == 0.0f) return keys[i].number;
    // The progress is not clamped here, so an ease that overshoots carries the value past the next
    // key: from 0 to 100, a progress of 1.1 gives 110.
    return keys[i].number + (keys[i + 1].number - keys[i].number) * k;
}

Color ClipTrack::ColorAt(float frame) const {
    const auto [i, k] = Segment(*this, frame);
    const Color& a = keys[i].color;
    if (k == 0.0f) return a;
    const Color& b = keys[i + 1].color;
    // Alpha is blended like the other channels: red going from 0.2 to 0.6 is 0.4 at progress 0.5.
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
}

const ClipLabel* Clip::FindLabel(std::string_view name) const {
    // The pointer leads into this clip's own list, so it is good only while the clip is alive.
    for (const auto& l : labels)
        if (l.name == name) return &l;
    return nullptr;
}

std::string Clip::LabelNames() const {
    std::string s;
    for (const auto& l : labels) s += (s.empty() ? "" : ", ") + l.name;
    return s.empty() ? "none" : s;
}

namespace Clips {

// A clip can come back together with errors, so a non-null result does not mean the file was free
// of mistakes; a caller who cares must look at the list.
std::shared_ptr<const Clip> Parse(std::string_view json_text, const std::string& source,
                                  std::vector<std::string>* errors) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which is
    // tested below.
    const json j = json::parse(json_text.begin(), json_text.end(), nullptr, false);
    const Problems problems{source, errors};
    if (j.is_discarded() || !j.is_object()) {
        problems.Add("file", "not a JSON object");
        return nullptr;
    }
    CheckFields(j, {"fps", "frames", "labels", "tracks", "events"}, "clip", problems);
    auto clip = std::make_shared<Clip>();
    clip->source = source;
    if (j.contains("fps")) {
        if (j["fps"].is_number() && j["fps"].get<float>() > 0)
            clip->fps = j["fps"].get<float>();
        else
            problems.Add("clip", "\"fps\" must be a number above 0; using 30");
    }
    // Without a valid length, frames are only checked to be positive and the clip ends at the last one used.
    int limit = INT_MAX;
    // Settled before labels, tracks and events are read, since each of them checks its frames
    // against this limit.
    if (j.contains("frames") && j["frames"].is_number_integer() && j["frames"].get<int>() >= 1) {
        limit = j["frames"].get<int>();
    } else {
        problems.Add("clip", "\"frames\" (the clip's length) must be a whole number of 1 or more");
    }
    // Starts at 1 so that a clip without a valid length or any content still has one frame.
    int max_seen = 1;
    if (j.contains("labels")) ReadLabels(j["labels"], limit, &max_seen, clip.get(), problems);
    if (j.contains("tracks")) {
        if (j["tracks"].is_array()) {
            for (std::size_t i = 0; i < j["tracks"].size(); ++i)
                ReadTrack(j["tracks"][i], i, limit, &max_seen, clip.get(), problems);
        } else {
            problems.Add("tracks", "must be a list");
        }
    }
    if (j.contains("events")) ReadEvents(j["events"], limit, &max_seen, clip.get(), problems);
    // INT_MAX marks an unknown length. If the last key is at 12 and a label ends at 20, the clip
    // then gets 20 frames; a valid "frames" is taken as given, even if nothing reaches it.
    clip->frame_count = limit == INT_MAX ? max_seen : limit;
    return clip;
}

std::shared_ptr<const Clip> Load(const std::string& resource_path) {
    auto& clips = TheCache().clips;
    // The stored pointer may be null for a path that failed before, so callers have to expect null
    // here as well.
    if (auto it = clips.find(resource_path); it != clips.end()) return it->second;
    const std::string file = Assets::Resolve(resource_path, ".json");
    std::string text;
    std::shared_ptr<const Clip> clip;
    if (!Assets::ReadText(file, &text)) {
        Log::Warn("anim", "no clip \"" + resource_path + "\" (" + file + " is missing or unreadable)");
    } else {
        std::vector<std::string> errors;
        clip = Parse(text, file, &errors);
        for (const auto& e : errors) Log::Warn("anim", e);
    }
    // Stored even when null. A file that appears or is corrected later is picked up only after
    // ClearCache.
    clips.emplace(resource_path, clip);
    return clip;
}

void ClearCache() {
    // Whoever still holds a clip keeps it alive through the shared pointer; the next Load of that
    // path reads the file again and makes a separate object.
    TheCache().clips.clear();
}

}  // namespace Clips

}  // namespace wobble
