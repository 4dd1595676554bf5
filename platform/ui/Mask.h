#pragma once
// Clips the node's children to its rectangle (a progress bar's fill, a window into a picture).
#include "platform/render/RenderContext.h"
#include "platform/scene/Node.h"

namespace wobble {

class Mask : public Component, public Clipper {};

}  // namespace wobble
