#pragma once
// The price text of each product: the US dollar fallbacks until the store sends its localised prices.
#include <string>

namespace wobble {

class InAppString {
public:
    // The price text, or "" for an id outside the catalogue.
    static std::string GetString(const std::string& id);
    static void SetPrice(const std::string& id, const std::string& price);
    // Back to the fallback prices (a new store connection, a test).
    static void Reset();
};

}  // namespace wobble
