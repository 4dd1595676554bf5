/*
 * Turns the system's preferred locale into one of the short language codes the game knows.
 * DeviceLanguage answers with the pinned g_override if there is one; otherwise it takes the first
 * locale SDL reports and hands it to DeviceLanguageFromLocale, which lowercases it, splits off
 * script and region, and looks the language up in kLanguages. Chinese leaves that path early,
 * since its code depends on script or region.
 */
#include "platform/DeviceLanguage.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace wobble {

namespace {

std::string g_override;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Languages the game recognises on a device; old or regional ISO names sit beside the current ones.
constexpr auto kLanguages = std::to_array<std::pair<std::string_view, std::string_view>>({
    {"af", "af"}, {"ar", "ar"}, {"eu", "eu"}, {"be", "be"}, {"bg", "bg"}, {"ca", "ca"}, {"cs", "cs"},
    {"da", "da"}, {"nl", "nl"}, {"en", "en"}, {"et", "et"}, {"fo", "fo"}, {"fi", "fi"}, {"fr", "fr"},
    {"de", "de"}, {"el", "el"}, {"he", "he"}, {"iw", "he"}, {"hu", "hu"}, {"is", "is"}, {"id", "id"},
    {"in", "id"}, {"it", "it"}, {"ja", "ja"}, {"ko", "ko"}, {"lv", "lv"}, {"lt", "lt"}, {"no", "no"},
    {"nb", "no"}, {"nn", "no"}, {"pl", "pl"}, {"pt", "pt"}, {"ro", "ro"}, {"ru", "ru"}, {"sr", "sr"},
    {"hr", "sr"}, {"bs", "sr"}, {"sh", "sr"}, {"sk", "sk"}, {"sl", "sl"}, {"es", "es"}, {"sv", "sv"},
    {"th", "th"}, {"tr", "tr"}, {"uk", "uk"}, {"vi", "vi"},
});

// Expects lower-case input. The script wins over the country, so "hans" with "tw" still gives
// "zh-Hans"; with neither known the answer is plain "zh".
std::string ChineseCode(std::string_view script, std::string_view country) {
    if (script == "hans") return "zh-Hans";
    if (script == "hant") return "zh-Hant";
    if (country == "cn" || country == "sg") return "zh-Hans";
    if (country == "tw" || country == "hk" || country == "mo") return "zh-Hant";
    return "zh";
}

}  // namespace

std::string DeviceLanguageFromLocale(std::string_view language, std::string_view country) {
    // Some systems hand over "zh-Hans" or "zh_TW" as the language itself.
    std::string lang = Lower(language);
    std::string script;
    std::string region = Lower(country);
    // "zh_Hant_TW" with no country becomes lang "zh", script "hant" and region "tw"; "pt-BR"
    // becomes "pt" with region "br". A country passed in separately wins over one inside the tag.
    if (auto cut = lang.find_first_of("-_"); cut != std::string::npos) {
        std::string rest = lang.substr(cut + 1);
        lang.resize(cut);
        if (auto cut2 = rest.find_first_of("-_"); cut2 != std::string::npos) {
            if (region.empty()) region = rest.substr(cut2 + 1);
            rest.resize(cut2);
        }
        if (rest.size() == 4) {
            script = rest;
        } else if (region.empty()) {
            region = rest;
        }
    }
    if (lang == "zh") return ChineseCode(script, region);
    auto it =
        std::find_if(kLanguages.begin(), kLanguages.end(), [&](const auto& e) { return e.first == lang; });
    return it != kLanguages.end() ? std::string(it->second) : "en";
}

std::string DeviceLanguage() {
    if (!g_override.empty()) return g_override;
    std::string code = "en";
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // SDL ends its list with an entry whose language is null, and the country may be null too.
        // The result is copied into code before the list is freed.
        if (locales[0].language)
            code =
                DeviceLanguageFromLocale(locales[0].language, locales[0].country ? locales[0].country : "");
        SDL_free(locales);
    }
    return code;
}

void OverrideDeviceLanguage(std::string code) {
    g_override = std::move(code);
}

}  // namespace wobble
