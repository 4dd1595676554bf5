#include "monetisation/ShopEvent.h"

namespace wobble {

Event<> ShopEvent::OnNotEnoughKey;

}  // namespace wobble
