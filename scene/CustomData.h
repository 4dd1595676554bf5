#pragma once
// The pet's chosen look: one variant index for each of its four exchangeable parts.
#include "platform/Event.h"

namespace wobble {

class CustomData {
public:
    enum class CustomType { Head = 0, Eye = 1, Body = 2, Etc = 3 };
    static constexpr int kVariants = 8;

    int Get(CustomType type) const;
    // Every write raises OnChange, also for an unchanged value.
    void Set(CustomType type, int value);
    int Head() const { return head; }
    int Eye() const { return eye; }
    int Body() const { return body; }
    int Etc() const { return etc; }
    void SetHead(int v) { Set(CustomType::Head, v); }
    void SetEye(int v) { Set(CustomType::Eye, v); }
    void SetBody(int v) { Set(CustomType::Body, v); }
    void SetEtc(int v) { Set(CustomType::Etc, v); }
    // Raises OnChange without changing anything.
    void Change() { OnChange.Invoke(); }
    // Each part independently a random variant from 0 to 7; OnChange once at the end.
    void RandomData();

    Event<> OnChange;

private:
    int head = 0, eye = 0, body = 0, etc = 0;
};

}  // namespace wobble
