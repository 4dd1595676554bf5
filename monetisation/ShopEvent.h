#pragma once
// The shop-wide not-enough signals: a purchase that could not be paid raises one, and the screen that
// is showing answers it with its own feedback.
#include "platform/Event.h"

namespace wobble {

class ShopEvent {
public:
    static Event<> OnNotEnoughGem;
    static Event<> OnNotEnoughKey;
    static void DispatchNotEnoughGem() { OnNotEnoughGem.Invoke(); }
    static void DispatchNotEnoughKey() { OnNotEnoughKey.Invoke(); }
};

}  // namespace wobble
