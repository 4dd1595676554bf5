/*
 * Stores four variant indexes and announces writes through OnChange, which is how listeners learn
 * that the look may have changed.
 */
#include "scene/CustomData.h"

#include "platform/Random.h"

namespace wobble {

int CustomData::Get(CustomType type) const {
    switch (type) {
        case CustomType::Head:
            return head;
        case CustomType::Eye:
            return eye;
        case CustomType::Body:
            return body;
        case CustomType::Etc:
            return etc;
    }
    // Reached only for a value cast from outside the four types.
    return 0;
}

void CustomData::Set(CustomType type, int value) {
    switch (type) {
        case CustomType::Head:
            head = value;
            break;
        case CustomType::Eye:
            eye = value;
            break;
        case CustomType::Body:
            body = value;
            break;
        case CustomType::Etc:
            etc = value;
            break;
    }
    OnChange.Invoke();
}

void CustomData::RandomData() {
    // Both ends are inclusive, so the draw is 0 to 7; writing the fields directly instead of
    // through Set keeps it to one event.
    head = Random::Range(0, kVariants - 1);
    eye = Random::Range(0, kVariants - 1);
    body = Random::Range(0, kVariants - 1);
    etc = Random::Range(0, kVariants - 1);
    OnChange.Invoke();
}

}  // namespace wobble
