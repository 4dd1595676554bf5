/*
 * Defines the two shared events that shop purchases raise and screens answer.
 */
#include "monetisation/ShopEvent.h"

namespace wobble {

Event<> ShopEvent::OnNotEnoughGem;
Event<> ShopEvent::OnNotEnoughKey;

}  // namespace wobble
