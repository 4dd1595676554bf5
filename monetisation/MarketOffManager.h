#pragma once
// A switch for closing the shop in markets where it may not sell; every market sells today.
namespace wobble {

struct MarketOffManager {
    static bool IsOff() { return false; }
};

}  // namespace wobble
