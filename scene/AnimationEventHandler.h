#pragma once
// Relays the ClipPlayer on the same node to code. Label starts and ends carry the state name: the part
// of the label after its first "@" ("pet@jump" -> "jump"), the whole label without one. Clip events
// named "event", "sound_start" and "sound_stop" carry their argument (see assets/anim/README.md).
#include <string>

#include "platform/Event.h"
#include "platform/scene/Node.h"

namespace wobble {

class ClipPlayer;

class AnimationEventHandler : public Component {
public:
    // A label started playing (noticed in the frame it starts, or the next one when it was started from
    // inside the frame's animation pass).
    Event<const std::string&> OnStart;
    // A once-label played to its end.
    Event<const std::string&> OnFinish;
    // A clip event "event" with its argument.
    Event<const std::string&> OnEvent;
    // Clip events "sound_start" and "sound_stop" with the sound id.
    Event<const std::string&> OnSoundStart;
    Event<const std::string&> OnSoundStop;

    // The state name of a label: after the first "@", or all of it.
    static std::string StateName(const std::string& label);
    // The state name of what the player shows now; "" when nothing was played.
    std::string CurrentStateName() const;
    // The player on this node, or nullptr (logged once).
    ClipPlayer* Player() const;

    // Listens to the player while live.
    void OnEnable() override;
    void OnDisable() override;
    // Watches the player for label starts.
    void Update(float dt_sec) override;
    bool WantsUpdate() const override { return true; }

private:
    void Relay(const std::string& name, const std::string& arg);
    void CheckStart();

    ScopedConnection on_event_;
    ScopedConnection on_finish_;
    std::string seen_label_;
    bool seen_playing_ = false;
    float seen_time_ = 0;
    mutable bool warned_ = false;
};

}  // namespace wobble
