/*
 * Saves the pet's look whenever it changes, guards the stored name and look against bad values,
 * and wipes the store on a full reset. The constructor ties the data's change event to SaveCustom,
 * and lockSave breaks that tie while LoadCustom fills the data. Reset works on the store through
 * one batch and tells other owners through the shared reset event.
 */
#include "scene/CustomDataManager.h"

#include <set>

#include "economy/EconomyLinks.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Utf8Text.h"

namespace wobble {

std::function<bool()> CustomDataManager::is_ad_removal_owned;
std::function<void()> CustomDataManager::restore_ad_removal;
std::function<std::function<void()>()> CustomDataManager::keep_purchases;

namespace {
constexpr const char* kKeys[4] = {"custom_head", "custom_eye", "custom_body", "custom_etc"};

// Each doctored value is named once a run, not on every read.
void WarnOnce(const std::string& key, const std::string& message) {
    static std::set<std::string> warned;
    if (warned.insert(key).second) Log::Warn("custom", message);
}

std::unique_ptr<CustomDataManager>& Instance() {
    static std::unique_ptr<CustomDataManager> instance;
    return instance;
}
}  // namespace

CustomDataManager& CustomDataManager::GetInstance() {
    auto& i = Instance();
    // Built on first use; after DestroyInstance the next call builds a new one whose parts are 0
    // until LoadCustom runs.
    if (!i) i.reset(new CustomDataManager());
    return *i;
}

void CustomDataManager::DestroyInstance() {
    Instance().reset();
}

CustomDataManager::CustomDataManager() {
    on_change_ = customData.OnChange.Add([this] {
        if (!lockSave) SaveCustom();
    });
}

Event<>& CustomDataManager::OnReset() {
    return Links().on_full_reset;
}

std::string CustomDataManager::PetName() const {
    const std::string stored = Services::Prefs().GetString("petName", "");
    std::string name;
    AppendWithin(&name, stored, kNameLimit);
    // A shorter result means something was cut; the stored value itself stays as it was.
    if (name.size() != stored.size()) {
        WarnOnce("petName", "stored pet name of " + std::to_string(stored.size()) + " bytes is longer than " +
                                std::to_string(kNameLimit) + " characters or not text; cut");
    }
    return name;
}

void CustomDataManager::SetPetName(const std::string& name) {
    if (name.empty() || name == PetName()) return;
    Services::Prefs().SetString("petName", name);
}

void CustomDataManager::LoadCustom() {
    // Each Set below raises the change event. Without the lock, the first one would save all four
    // parts and overwrite the stored eye, body and etc before they are read.
    lockSave = true;
    PreferencesStore& prefs = Services::Prefs();
    for (int i = 0; i < 4; ++i) {
        int value = prefs.GetInt(kKeys[i], 0);
        const PreferencesStore::Kind kind = prefs.KindOf(kKeys[i]);
        if (kind != PreferencesStore::Kind::None && kind != PreferencesStore::Kind::Int) {
            WarnOnce(kKeys[i], std::string("stored ") + kKeys[i] + " is not a number; reading it as 0");
        } else if (value < 0 || value >= CustomData::kVariants) {
            WarnOnce(kKeys[i], std::string("stored ") + kKeys[i] + " " + std::to_string(value) +
                                   " is not a variant; reading it as 0");
            value = 0;
        }
        customData.Set(static_cast<CustomData::CustomType>(i), value);
    }
    lockSave = false;
}

void CustomDataManager::SaveCustom() {
    PreferencesStore& prefs = Services::Prefs();
    for (int i = 0; i < 4; ++i)
        prefs.SetInt(kKeys[i], customData.Get(static_cast<CustomData::CustomType>(i)));
    prefs.Flush();
}

bool CustomDataManager::Reset() {
    // Asked before the wipe, because DeleteAll may erase what the answer rests on. An unset hook
    // counts as not owned.
    const bool owned = is_ad_removal_owned && is_ad_removal_owned();
    PreferencesStore& prefs = Services::Prefs();
    // The hook gathers the records now and hands back a function that writes them after DeleteAll.
    const std::function<void()> restore_purchases = keep_purchases ? keep_purchases() : nullptr;
    bool saved = false;
    {
        // One transaction: a kill between the wipe and the values written back would lose the ad removal
        // and the granted orders, and an order still open would then be granted a second time.
        PreferencesStore::Batch batch(prefs);
        prefs.DeleteAll();
        if (owned && restore_ad_removal) restore_ad_removal();
        if (restore_purchases) restore_purchases();
        saved = batch.Commit();
    }
    prefs.Flush();
    // Returning before the event matters: listeners would otherwise drop their state although the
    // store still holds the old values.
    if (!saved) {
        Log::Error("reset", "the reset could not be saved; the game goes on with everything it had");
        return false;
    }
    Log::Info("reset", owned ? "the game was reset; the ad removal was kept" : "the game was reset");
    OnReset().Invoke();
    return true;
}

}  // namespace wobble
