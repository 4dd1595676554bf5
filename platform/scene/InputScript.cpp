#include "platform/scene/InputScript.h"

#include <algorithm>
#include <sstream>

#include "platform/scene/Input.h"

namespace wobble {

namespace {
constexpr int kScriptPointer = 100;  // a pointer id of its own, so scripted input never mixes with a mouse

bool ReadQuoted(std::istringstream& in, std::string* out) {
    in >> std::ws;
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
}  // namespace

bool InputScript::Parse(const std::string& text, std::string* error) {
    events_.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        events_.clear();
        return false;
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
            float x, y;
            if (!(in >> x >> y)) return fail("tap needs X Y");
            events_.push_back({frame, Kind::Down, CanvasToWorld(x, y), ""});
            events_.push_back({frame + 2, Kind::Up, CanvasToWorld(x, y), ""});
        } else if (verb == "drag") {
            float x1, y1, x2, y2;
            long frames;
            if (!(in >> x1 >> y1 >> x2 >> y2 >> frames) || frames < 1)
                return fail("drag needs X1 Y1 X2 Y2 FRAMES");
            events_.push_back({frame, Kind::Down, CanvasToWorld(x1, y1), ""});
            for (long k = 1; k <= frames; ++k) {
                const float t = static_cast<float>(k) / frames;
                events_.push_back(
                    {frame + k, Kind::Move, CanvasToWorld(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t), ""});
            }
            events_.push_back({frame + frames + 1, Kind::Up, CanvasToWorld(x2, y2), ""});
        } else if (verb == "key") {
            std::string key;
            in >> key;
            if (key == "back")
                events_.push_back({frame, Kind::Back, {}, ""});
            else if (key == "backspace")
                events_.push_back({frame, Kind::Backspace, {}, ""});
            else
                return fail("unknown key \"" + key + "\" (back, backspace)");
        } else if (verb == "text") {
            std::string t;
            if (!ReadQuoted(in, &t)) return fail("text needs a quoted string");
            events_.push_back({frame, Kind::Text, {}, t});
        } else {
            return fail("unknown command \"" + verb + "\"");
        }
    }
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return true;
}

long InputScript::LastFrame() const {
    return events_.empty() ? -1 : events_.back().frame;
}

void InputScript::Feed(long frame) {
    Input& input = Input::Get();
    for (const auto& e : events_) {
        if (e.frame != frame) continue;
        switch (e.kind) {
            case Kind::Down:
                input.PointerDown(kScriptPointer, e.pos);
                break;
            case Kind::Move:
                input.PointerMove(kScriptPointer, e.pos);
                break;
            case Kind::Up:
                input.PointerUp(kScriptPointer, e.pos);
                break;
            case Kind::Back:
                input.BackKey();
                break;
            case Kind::Text:
                input.Text(e.text);
                break;
            case Kind::Backspace:
                input.Backspace();
                break;
        }
    }
}

}  // namespace wobble
