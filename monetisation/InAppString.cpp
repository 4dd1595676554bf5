/*
 * Keeps price texts by full product id in one map that refills from the catalogue's fallbacks
 * whenever it is found empty, so clearing it is all a reset needs.
 */
#include "monetisation/InAppString.h"

#include <map>

#include "monetisation/InAppUtil.h"

namespace wobble {

namespace {
std::map<std::string, std::string>& Prices() {
    static std::map<std::string, std::string> prices;
    if (prices.empty())
        for (const auto& p : InAppUtil::Catalogue())
            prices[InAppUtil::ProductId(p.suffix)] = p.fallback_price;
    return prices;
}
}  // namespace

std::string InAppString::GetString(const std::string& id) {
    auto it = Prices().find(id);
    return it == Prices().end() ? "" : it->second;
}

void InAppString::SetPrice(const std::string& id, const std::string& price) {
    // Prices() fills in the fallbacks first, so one store price never leaves the other products
    // blank.
    Prices()[id] = price;
}

void InAppString::Reset() {
    Prices().clear();
}

}  // namespace wobble
