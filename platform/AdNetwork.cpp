#include "platform/AdNetwork.h"

#include "platform/FrameLoop.h"
#include "platform/Services.h"

namespace wobble {

void OfflineAdNetwork::Later(std::function<void()> fn) {
    if (fn) (loop_ ? *loop_ : Services::Loop()).Delay(0, std::move(fn));
}

}  // namespace wobble
