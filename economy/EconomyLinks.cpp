#include "economy/EconomyLinks.h"

namespace wobble {

EconomyLinks& Links() {
    static EconomyLinks links;
    return links;
}

}  // namespace wobble
