#pragma once
// The language the player set on the device, as the short code the localisation understands.
#include <string>
#include <string_view>

namespace wobble {

// The device's first preferred language as a device code ("en", "el", "zh-Hans", "zh-Hant", "pt"...);
// "en" when the system names none or one the game does not know.
std::string DeviceLanguage();

// Pins what DeviceLanguage() answers (tests, scripted runs); an empty code asks the system again.
void OverrideDeviceLanguage(std::string code);

// Maps one system locale (ISO language, optional ISO country, any case) to a device code; unknown gives "en".
std::string DeviceLanguageFromLocale(std::string_view language, std::string_view country);

}  // namespace wobble
