#pragma once
// The six products and what each grants: gems, the ad removal, the starter-pack mark, and the
// effects, mission count and analytics event that follow a purchase.
#include <span>
#include <string>

namespace wobble {

struct InAppProduct {
    const char* suffix;          // after the application id: ".gem500"
    const char* fallback_price;  // shown until the store's own price arrives
    int gems;
    bool removes_ads;
    bool starter_pack;
};

class InAppUtil {
public:
    // The catalogue in the order the store registers it.
    static std::span<const InAppProduct> Catalogue();
    // The application id (a build setting) followed by the suffix.
    static std::string ProductId(const std::string& suffix);
    // The catalogue entry of a full product id, or nullptr.
    static const InAppProduct* Find(const std::string& id);
    static bool IsShopProduct(const std::string& id) { return Find(id) != nullptr; }
    // What a product is called on the purchase sheet ("500 Gems", "Starter Pack") and what comes with
    // it ("+ No ads", the starter pack's gems); the id itself and "" outside the catalogue.
    static std::string Title(const std::string& id);
    static std::string Description(const std::string& id);
    // "gem500" for the analytics event of a product id.
    static std::string EventName(const std::string& id);

    // Starts a store purchase.
    static void Purchase(const std::string& type);
    // Writes what a product grants: the ad removal or the starter-pack mark, then the gems. The caller's
    // store batch holds the writes; effects wait for Celebrate once they are saved. False for an id
    // outside the catalogue, which writes nothing.
    static bool Complete(const std::string& type);
    // After a saved grant: the gem effects, the mission count, the change events (the ad removal's when
    // ads_were_removed was false), the analytics event and the sound.
    static void Celebrate(const std::string& type, bool ads_were_removed);
    // The flying gems, a gem pop at twice its size and one in-app mission event.
    static void GetFX(int value);
    // The ad removal, written inside the grant's batch; its change event follows in Celebrate, once the
    // removal can be read back.
    static void NoAdd();
};

}  // namespace wobble
