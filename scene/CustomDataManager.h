#pragma once
// Keeps the pet's look and name saved, and performs the full game reset.
#include <functional>
#include <memory>
#include <string>

#include "platform/Event.h"
#include "scene/CustomData.h"

namespace wobble {

class CustomDataManager {
public:
    static CustomDataManager& GetInstance();
    static void DestroyInstance();

    CustomData customData;

    // The most UTF-16 units a name holds (the name fields' limit).
    static constexpr int kNameLimit = 15;
    // "petName", cut to kNameLimit units (a doctored save's megabyte name would cost every frame);
    // writing ignores an empty value and an unchanged one and does not flush.
    std::string PetName() const;
    void SetPetName(const std::string& name);
    // Reads the four parts (each read raises the data's change event) and writes nothing back. A stored
    // index outside the variants reads as 0 (logged once).
    void LoadCustom();
    void SaveCustom();
    // Erases the whole store but an owned ad removal and the granted store orders, in one save, flushes,
    // and raises the reset event. False when that save failed: then nothing changed and no event is raised.
    bool Reset();

    // Raised after a full reset; the same event every cache owner listens to.
    Event<>& OnReset();

    // The ad-removal purchase, kept across a reset (the ads issue fills these in).
    static std::function<bool()> is_ad_removal_owned;
    static std::function<void()> restore_ad_removal;
    // The purchase records kept across a reset: called before the wipe, what it returns runs after it.
    static std::function<std::function<void()>()> keep_purchases;

    // Static shortcuts used where only the name matters.
    static std::string GetPetName() { return GetInstance().PetName(); }

private:
    CustomDataManager();
    bool lockSave = false;
    ScopedConnection on_change_;
};

}  // namespace wobble
