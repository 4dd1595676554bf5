#pragma once
// Keyframed animation clips: frames with labels, property tracks on child nodes, and events.
// The file format is described in assets/anim/README.md.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Math2D.h"
#include "platform/tween/Ease.h"

namespace wobble {

// What a track drives on its target node.
enum class ClipProperty {
    PosX,
    PosY,
    ScaleX,
    ScaleY,
    Rotation,    // degrees
    Color,       // the tint of an Image, else the colour of a Text
    Alpha,       // only the alpha of that colour
    GroupAlpha,  // a CanvasGroup's alpha
    Sprite,      // an Image's sprite; always stepped
    Active,      // the node's own active flag; always stepped
};

// The file's name for a property ("pos.x", "group_alpha"...).
const char* ClipPropertyName(ClipProperty property);

// One keyframe; which value field counts depends on the track's property.
struct ClipKey {
    int frame = 1;
    float number = 0;          // numbers; Active stores 1 or 0
    Color color;               // Color
    std::string sprite;        // Sprite
    Ease ease = Ease::Linear;  // towards the next key
    bool stepped = false;      // holds this value until the next key instead of easing
};

// One property of one node over the clip's frames.
struct ClipTrack {
    std::string target;  // node path below the player's node; "" is the node itself
    ClipProperty property = ClipProperty::PosX;
    std::vector<ClipKey> keys;  // at least one, sorted by frame, frames unique

    // Index of the key that governs `frame` (the last key at or before it; 0 before the first).
    std::size_t KeyIndexAt(float frame) const;
    // Numeric value at a (fractional) frame: holds the first key before it and the last key after it.
    float NumberAt(float frame) const;
    // Colour at a (fractional) frame, each channel eased like NumberAt.
    Color ColorAt(float frame) const;
    // Sprite and active tracks jump from key to key whatever their eases say.
    bool Stepped() const { return property == ClipProperty::Sprite || property == ClipProperty::Active; }
};

// A named frame range, an animation state ("idle", "jump").
struct ClipLabel {
    std::string name;
    int start_frame = 1;  // inclusive
    int end_frame = 1;    // inclusive
    bool loop = false;
    // Frames in the range, both ends included (at least 1).
    int FrameCount() const { return end_frame - start_frame + 1; }
};

// A named moment that the player relays to code, with an optional text argument.
struct ClipEvent {
    int frame = 1;
    std::string name;
    std::string arg;
};

// A whole parsed clip file; shared read-only between players.
struct Clip {
    std::string source;  // file path or test name, for log lines
    float fps = 30;
    int frame_count = 1;            // frames are numbered 1..frame_count
    std::vector<ClipLabel> labels;  // sorted by start frame
    std::vector<ClipTrack> tracks;  // file order
    std::vector<ClipEvent> events;  // sorted by frame, file order within a frame

    // nullptr when the clip has no such label.
    const ClipLabel* FindLabel(std::string_view name) const;
    // "idle, jump", for messages about a missing label.
    std::string LabelNames() const;
};

namespace Clips {
// Parses clip JSON. Every mistake is appended to errors as "<source>: <where>: <what>" and the faulty
// part (track, key, label, event) is skipped; nullptr only when the text is not a JSON object.
std::shared_ptr<const Clip> Parse(std::string_view json_text, const std::string& source,
                                  std::vector<std::string>* errors);
// Loads "Anim/pet_walk" from assets/anim/pet_walk.json once per process and shares it; mistakes are
// logged once. nullptr (also remembered) when the file is missing or not JSON.
std::shared_ptr<const Clip> Load(const std::string& resource_path);
// Forgets every loaded clip (tests, asset reloads); players keep the clips they hold.
void ClearCache();
}  // namespace Clips

}  // namespace wobble
