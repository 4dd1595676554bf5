/*
 * Turns a text script into a frame-ordered list of input events and plays them back through Input
 * and the frame loop. Parse comes first and expands each tap or drag into separate down, move and
 * up events tied to one gesture record. Feed, called with the frame number, sends the events due
 * on that frame. A gesture that names a node keeps its positions relative until its press, when
 * Feed looks the node up and stores its centre as the origin for the rest of the gesture.
 */
#include "platform/scene/InputScript.h"

#include <algorithm>
#include <sstream>

#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/scene/Input.h"
#include "platform/scene/World.h"

namespace wobble {

namespace {
constexpr int kScriptPointer = 100;  // a pointer id of its own, so scripted input never mixes with a mouse

// Expects the stream right at the opening quote and fails if the closing one is missing. Backslash
// n becomes a line break; any other escaped character stands for itself, so "a\"b" reads as a"b.
bool ReadQuoted(std::istringstream& in, std::string* out) {
    if (in.get() != '"') return false;
    out->clear();
    for (int ch; (ch = in.get()) != EOF;) {
        if (ch == '"') return true;
        if (ch == '\\') {
            const int next = in.get();
            if (next == EOF) return false;
            out->push_back(next == 'n' ? '\n' : static_cast<char>(next));
        } else {
            out->push_back(static_cast<char>(ch));
        }
    }
    return false;
}

// "@path" or "@\"a path\"" as the next word; false when the next word does not start with '@'.
bool ReadPath(std::istringstream& in, std::string* path, bool* bad) {
    in >> std::ws;
    if (in.peek() != '@') return false;
    in.get();
    *bad = in.peek() == '"' ? !ReadQuoted(in, path) : !(in >> *path);
    if (!*bad) *bad = path->empty() || path->front() == '/' || path->back() == '/';
    return true;
}
}  // namespace

bool InputScript::Parse(const std::string& text, std::string* error) {
    events_.clear();
    gestures_.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        events_.clear();
        gestures_.clear();
        return false;
    };
    // Pointer events take the index of the newest gesture, so the gesture has to be added before
    // its events; the others get -1.
    auto push = [&](long frame, Kind kind, Vec2 pos = {}, std::string t = "") {
        const int gesture = kind == Kind::Down || kind == Kind::Move || kind == Kind::Up
                                ? static_cast<int>(gestures_.size()) - 1
                                : -1;
        events_.push_back({frame, kind, pos, std::move(t), gesture, number});
    };
    while (std::getline(lines, line)) {
        ++number;
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream in(line);
        std::string at, verb;
        long frame = -1;
        if (!(in >> at >> frame >> verb) || at != "at" || frame < 0)
            return fail("expected \"at FRAME COMMAND\"");
        if (verb == "tap") {
            std::string path;
            bool bad = false;
            Vec2 p;
            if (ReadPath(in, &path, &bad)) {
                if (bad) return fail("tap needs @PATH");
            } else {
                float x, y;
                if (!(in >> x >> y)) return fail("tap needs X Y or @PATH");
                p = CanvasToWorld(x, y);
            }
            // With a path, p is left untouched and counts as an offset from the node's centre.
            gestures_.push_back({path, {}});
            push(frame, Kind::Down, p);
            push(frame + 2, Kind::Up, p);
        } else if (verb == "drag") {
            std::string path;
            bool bad = false;
            Vec2 from, to;
            long frames = 0;
            if (ReadPath(in, &path, &bad)) {
                float dx, dy;
                if (bad || !(in >> dx >> dy >> frames) || frames < 1)
                    return fail("drag needs @PATH DX DY FRAMES");
                to = {dx, -dy};  // canvas y points down
            } else {
                float x1, y1, x2, y2;
                if (!(in >> x1 >> y1 >> x2 >> y2 >> frames) || frames < 1)
                    return fail("drag needs X1 Y1 X2 Y2 FRAMES or @PATH DX DY FRAMES");
                from = CanvasToWorld(x1, y1);
                to = CanvasToWorld(x2, y2);
            }
            gestures_.push_back({path, {}});
            push(frame, Kind::Down, from);
            // The last move lands on the end point and the release follows a frame later: a drag
            // at 10 over 4 frames gives down on 10, moves on 11 to 14 at quarter steps, up on 15.
            for (long k = 1; k <= frames; ++k) {
                const float t = static_cast<float>(k) / frames;
                push(frame + k, Kind::Move, from + (to - from) * t);
            }
            push(frame + frames + 1, Kind::Up, to);
        } else if (verb == "key") {
            std::string key;
            in >> key;
            if (key == "back")
                push(frame, Kind::Back);
            else if (key == "backspace")
                push(frame, Kind::Backspace);
            else
                return fail("unknown key \"" + key + "\" (back, backspace)");
        } else if (verb == "text") {
            std::string t;
            in >> std::ws;
            if (!ReadQuoted(in, &t)) return fail("text needs a quoted string");
            push(frame, Kind::Text, {}, t);
        } else if (verb == "pause") {
            push(frame, Kind::Pause);
        } else if (verb == "resume") {
            push(frame, Kind::Resume);
        } else {
            return fail("unknown command \"" + verb + "\"");
        }
    }
    // A long drag can reach past the frames of later lines, so the events need sorting; the sort
    // is stable, so those on the same frame keep script order.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return true;
}

long InputScript::LastFrame() const {
    return events_.empty() ? -1 : events_.back().frame;
}

Node* InputScript::FindByPath(const std::string& path) {
    World& world = World::Get();
    std::vector<Node*> roots;
    // Each layer's children are tried before the layer itself, and the scene before the persistent
    // root. An active match further on beats a hidden one found earlier; the hidden one is kept so
    // that Feed can report it as hidden rather than missing.
    for (Node* layer : {&world.SceneRoot(), &world.PersistentRoot()}) {
        for (std::size_t i = 0; i < layer->ChildCount(); ++i) roots.push_back(layer->Child(i));
        roots.push_back(layer);
    }
    Node* hidden = nullptr;
    for (Node* root : roots) {
        Node* n = root->Find(path);
        if (!n || n->IsDestroyed()) continue;
        if (n->ActiveInHierarchy()) return n;
        if (!hidden) hidden = n;
    }
    return hidden;
}

Vec2 InputScript::WorldCentre(const Node& node) {
    return node.LocalToWorld(node.RectMin() + node.size * 0.5f);
}

bool InputScript::Feed(long frame, FrameLoop& loop, std::string* error) {
    Input& input = Input::Get();
    // Nothing marks events as done: a frame fed twice plays twice, and a frame passed over is
    // lost, so call this once for every frame.
    for (const auto& e : events_) {
        if (e.frame != frame) continue;
        Gesture* g = e.gesture >= 0 ? &gestures_[e.gesture] : nullptr;
        if (g && e.kind == Kind::Down && !g->path.empty()) {
            Node* n = FindByPath(g->path);
            // Only activity is checked here; the press still goes through the normal hit test, so
            // a node lying on top of the centre takes it.
            if (!n || !n->ActiveInHierarchy()) {
                if (error)
                    *error = "line " + std::to_string(e.line) + ": " + (n ? "hidden" : "no") + " node at @" +
                             g->path + " on frame " + std::to_string(frame);
                return false;
            }
            // Set on the down only, so a node that moves during the gesture does not bend its
            // path.
            g->origin = WorldCentre(*n);
        }
        const Vec2 pos = g ? g->origin + e.pos : e.pos;
        // g is set for pointer events only, so keys, text and resume still get through while
        // paused.
        if (g && loop.Paused()) {
            // A phone in the background gets no touches.
            if (e.kind == Kind::Down)
                Log::Warn("script", "line " + std::to_string(e.line) + ": a touch while paused is dropped");
            continue;
        }
        switch (e.kind) {
            case Kind::Down:
                input.PointerDown(kScriptPointer, pos);
                break;
            case Kind::Move:
                input.PointerMove(kScriptPointer, pos);
                break;
            case Kind::Up:
                input.PointerUp(kScriptPointer, pos);
                break;
            case Kind::Back:
                // Only noted here; OnBackKey is raised by the next Input::BeginFrame.
                input.BackKey();
                break;
            case Kind::Text:
                input.Text(e.text);
                break;
            case Kind::Backspace:
                input.Backspace();
                break;
            case Kind::Pause:
                // The order a phone reports leaving: focus goes, then the app pauses; coming back reverses
                // it.
                loop.SetFocused(false);
                loop.SetPaused(true);
                break;
            case Kind::Resume:
                loop.SetPaused(false);
                loop.SetFocused(true);
                break;
        }
    }
    return true;
}

}  // namespace wobble
